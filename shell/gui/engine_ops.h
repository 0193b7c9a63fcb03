#pragma once
// The engine operations the shell's commands call, in one include.

#include "engine/colour.h"
#include "engine/pipeline.h"
#include "engine/sharpen.h"
#include "engine/transform.h"
#include "shell/settings.h"
