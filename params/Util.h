#pragma once
// Descriptor utilities in one include: typed access, descriptors and defaults, lookup and editing.

#include "params/DescriptorLookup.h"
#include "params/Descriptors.h"
#include "params/ParameterMap.h"
#include "params/ParameterMapVector.h"
