#pragma once
// The VST 2 declarations come from Debian's fst headers; see aeffectx.h for the one type we
// declare ourselves.
#include "aeffectx.h"
