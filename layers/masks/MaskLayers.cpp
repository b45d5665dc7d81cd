/*
 * Binds five mask layer classes to their type numbers, each through a small factory that builds
 * the layer from the id it is given.
 */
#include "layers/masks/MaskLayers.h"

#include "engine/LayerFactory.h"
#include "layers/masks/LayerMaskDepth.h"
#include "layers/masks/LayerMaskGradient.h"
#include "layers/masks/LayerMaskImage.h"
#include "layers/masks/LayerMaskLinear.h"
#include "layers/masks/LayerMaskRadial.h"

#include <boost/make_shared.hpp>

namespace limnex {

void registerMaskLayers() {
    // These numbers share one registry with the sketch layer's 25, so a new layer needs an unused
    // one.
    registerLayerType(16, [](int id) { return boost::make_shared<LayerMaskRadial>(id); });
    registerLayerType(17, [](int id) { return boost::make_shared<LayerMaskLinear>(id); });
    registerLayerType(18, [](int id) { return boost::make_shared<LayerMaskImage>(id); });
    registerLayerType(19, [](int id) { return boost::make_shared<LayerMaskDepth>(id); });
    registerLayerType(23, [](int id) { return boost::make_shared<LayerMaskGradient>(id); });
}

} // namespace limnex
