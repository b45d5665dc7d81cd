/*
 * Converts a depth by passing both stored planes to limnex::sceneDistance.
 */
#include "layers/common/FilterFunctorDepth.h"

#include "layers/common/kernels/Depth.h"

namespace limnex {

float FilterFunctorDepth::sceneDistance(float depth) const {
    return limnex::sceneDistance(depth, m_near, m_far);
}

} // namespace limnex
