// The bench's own camera against rays worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/truth_cases/camera.h"

using namespace truth;

TEST(TruthCamera, Placeholder) { EXPECT_NEAR(LensRadius(Projection::Equidistant, 1.0), 1.0, 1e-12); }
