#include "host/Extension.h"

#include "layers/LayerFamilies.h"

#ifdef LIMNEX_HAS_SOURCES
#include "host/RubyUmbrantBridge.h"
#include "layers/sources/LayerImageUmbrant.h"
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
    limnex::registerBuiltLayerFamilies();
}
