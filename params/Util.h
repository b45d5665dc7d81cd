#pragma once
// Descriptor utilities in one include: typed access, descriptors and defaults, lookup and
// editing, equality and merging, visibility conditions and grids.

#include "params/DescriptorLookup.h"
#include "params/Descriptors.h"
#include "params/Equality.h"
#include "params/Grid.h"
#include "params/ParameterMap.h"
#include "params/ParameterMapVector.h"
#include "params/Visibility.h"
