#pragma once

#include "engine/simd/Lanes.h"

// The shift module's rules are written over the shared lane types and their helpers.
namespace shiftKernels
{
using namespace simd;
} // namespace shiftKernels
