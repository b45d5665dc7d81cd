#include "host/Extension.h"

// One line per layer family built into the module; the build defines LIMNEX_HAS_<FAMILY> for each.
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

void registerLayerFamilies() {
#ifdef LIMNEX_HAS_FILTERS
    limnex::registerFilterLayers();
#endif
#ifdef LIMNEX_HAS_MASKS
    limnex::registerMaskLayers();
#endif
#ifdef LIMNEX_HAS_SKETCH
    limnex::registerSketchLayer();
#endif
#ifdef LIMNEX_HAS_SOURCES
    limnex::registerSourceLayers();
#endif
}
