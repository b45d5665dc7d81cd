#include "host/Extension.h"
#include "host/RubyCall.h"

// The entry the host's Ruby interpreter calls when the module is required.
extern "C" __attribute__((visibility("default"))) void Init_LimnexEx_2021_linux_x64_3_1_1() {
    rbx::boundary([]() -> VALUE {
        SketchUpExtension::m_instance.reset(new Extension);
        SketchUpExtension::m_instance->init_instance();
        return Qnil;
    });
}
