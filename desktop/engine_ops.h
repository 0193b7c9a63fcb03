#pragma once
// The engine operations the shell's commands call, in one include.

#include "core/engine/colour.h"
#include "core/engine/pipeline.h"
#include "core/engine/sharpen.h"
#include "core/engine/transform.h"
#include "core/settings/settings.h"
