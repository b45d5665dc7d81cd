#include "host/Extension.h"

#include "host/RubyUmbrantBridge.h"
#include "layers/LayerFamilies.h"
#include "layers/sources/LayerImageUmbrant.h"
#include "layers/sources/ao_render_settings.h"

void initRenderSettings() {
    limnex::init_render_settings();
}

void probeSiblings() {
    installRubyUmbrantBridge();
    // A sibling that is there hears of us once at start-up; the answer itself is asked again when needed.
    std::string module;
    limnex::LayerImageUmbrant::umbrantVersionInstalled(module);
}

void registerLayerFamilies() {
    limnex::registerBuiltLayerFamilies();
}
