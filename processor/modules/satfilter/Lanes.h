#pragma once

#include "engine/simd/Lanes.h"

// The voice filter's kernels are written over the shared lane types and their helpers.
namespace satfilter
{
using namespace simd;
} // namespace satfilter
