/*
 * Ties the numeric type ids of the image-source layers to factories that build them in shared
 * pointers, so that a stack which knows a layer only by its number gets the matching class. The
 * same call installs the lookup that turns a renderer id back into the ambient-occlusion layer it
 * belongs to.
 */
#include "layers/sources/SourceLayers.h"

#include "engine/AORender.h"
#include "engine/LayerFactory.h"
#include "layers/sources/LayerImageColor.h"
#include "layers/sources/LayerImageFile.h"
#include "layers/sources/LayerImageGradient.h"
#include "layers/sources/LayerImageScene.h"
#include "layers/sources/LayerImageSceneTransition.h"
#include "layers/sources/LayerImageStyle.h"
#include "layers/sources/LayerImageUmbrant.h"

#include <boost/make_shared.hpp>

namespace limnex {

void registerSourceLayers() {
    // The numbers have gaps: 16 to 19 and 21 are not registered here. The lambda's id argument
    // goes unchanged to the constructor.
    registerLayerType(11, [](int id) { return boost::make_shared<LayerImageFile>(id); });
    registerLayerType(12, [](int id) { return boost::make_shared<LayerImageScene>(id); });
    registerLayerType(13, [](int id) { return boost::make_shared<LayerImageSceneTransition>(id); });
    registerLayerType(14, [](int id) { return boost::make_shared<LayerImageStyle>(id); });
    registerLayerType(15, [](int id) { return boost::make_shared<LayerImageColor>(id); });
    registerLayerType(20, [](int id) { return boost::make_shared<LayerImageUmbrant>(id); });
    registerLayerType(22, [](int id) { return boost::make_shared<LayerImageGradient>(id); });
    // The processor finds the layer a progress report of the sibling is for.
    setAORendererLookup(
        [](int rendererId) -> AORenderLayer* { return LayerImageUmbrant::getLayer(rendererId); });
}

} // namespace limnex
