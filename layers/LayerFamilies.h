#pragma once

// Registers every layer family built into this program; the build defines LIMNEX_HAS_<FAMILY> for each
// family it links, so a program registers exactly the layers it can make.
#ifdef LIMNEX_HAS_FILTERS
#include "layers/filters/FilterLayers.h"
#endif
#ifdef LIMNEX_HAS_MASKS
#include "layers/masks/MaskLayers.h"
#endif
#ifdef LIMNEX_HAS_SKETCH
#include "layers/sketch/LayerSketch.h"
#endif
#ifdef LIMNEX_HAS_SOURCES
#include "layers/sources/SourceLayers.h"
#endif

namespace limnex {

inline void registerBuiltLayerFamilies() {
#ifdef LIMNEX_HAS_FILTERS
    registerFilterLayers();
#endif
#ifdef LIMNEX_HAS_MASKS
    registerMaskLayers();
#endif
#ifdef LIMNEX_HAS_SKETCH
    registerSketchLayer();
#endif
#ifdef LIMNEX_HAS_SOURCES
    registerSourceLayers();
#endif
}

} // namespace limnex
