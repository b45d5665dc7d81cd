/*
 * Registers the fourteen filter layer types with the layer factory, tying each type number to a
 * function that builds the layer from an id. Nothing here runs by itself: registerFilterLayers has
 * to be called before the factory can make one of these types.
 */
#include "layers/filters/FilterLayers.h"

#include "engine/LayerFactory.h"
#include "layers/filters/LayerBloom.h"
#include "layers/filters/LayerBlur.h"
#include "layers/filters/LayerBrightnessContrast.h"
#include "layers/filters/LayerColor.h"
#include "layers/filters/LayerColorTemperatureTint.h"
#include "layers/filters/LayerDOF.h"
#include "layers/filters/LayerFog.h"
#include "layers/filters/LayerGammaExposure.h"
#include "layers/filters/LayerHSV.h"
#include "layers/filters/LayerInvert.h"
#include "layers/filters/LayerPaint.h"
#include "layers/filters/LayerRadialBlur.h"
#include "layers/filters/LayerSharpen.h"
#include "layers/filters/LayerVignette.h"

#include <boost/make_shared.hpp>

namespace limnex {

namespace {

template <typename L> void add() {
    // The lambda captures nothing, as L is fixed at compile time. L needs a static kType and a
    // constructor that takes an int id.
    registerLayerType(L::kType, [](int id) -> boost::shared_ptr<Layer> { return boost::make_shared<L>(id); });
}

} // namespace

void registerFilterLayers() {
    add<LayerHSV>();
    add<LayerBrightnessContrast>();
    add<LayerGammaExposure>();
    add<LayerDOF>();
    add<LayerBlur>();
    add<LayerRadialBlur>();
    add<LayerBloom>();
    add<LayerVignette>();
    add<LayerPaint>();
    add<LayerFog>();
    add<LayerColorTemperatureTint>();
    add<LayerInvert>();
    add<LayerColor>();
    add<LayerSharpen>();
}

} // namespace limnex
