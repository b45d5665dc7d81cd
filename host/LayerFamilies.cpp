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
#include "host/RubyUmbrantBridge.h"
#include "layers/sources/LayerImageUmbrant.h"
#include "layers/sources/SourceLayers.h"
#include "layers/sources/ao_render_settings.h"
#endif

void initRenderSettings() {
#ifdef LIMNEX_HAS_SOURCES
    limnex::init_render_settings();
#endif
}

void probeSiblings() {
#ifdef LIMNEX_HAS_SOURCES
    installRubyUmbrantBridge();
    // A sibling that is there hears of us once at start-up; the answer itself is asked again when needed.
    std::string module;
    limnex::LayerImageUmbrant::umbrantVersionInstalled(module);
#endif
}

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
