#include "layers/sources/SourceLayers.h"

#include "engine/LayerFactory.h"
#include "layers/sources/LayerImageColor.h"
#include "layers/sources/LayerImageFile.h"
#include "layers/sources/LayerImageGradient.h"

#include <boost/make_shared.hpp>

namespace limnex {

void registerSourceLayers() {
    registerLayerType(11, [](int id) { return boost::make_shared<LayerImageFile>(id); });
    registerLayerType(15, [](int id) { return boost::make_shared<LayerImageColor>(id); });
    registerLayerType(22, [](int id) { return boost::make_shared<LayerImageGradient>(id); });
}

} // namespace limnex
