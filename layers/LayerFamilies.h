#pragma once

// Registers every layer family of this program.
#include "layers/filters/FilterLayers.h"
#include "layers/masks/MaskLayers.h"
#include "layers/sketch/LayerSketch.h"
#include "layers/sources/SourceLayers.h"

namespace limnex {

inline void registerBuiltLayerFamilies() {
    registerFilterLayers();
    registerMaskLayers();
    registerSketchLayer();
    registerSourceLayers();
}

} // namespace limnex
