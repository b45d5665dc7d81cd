#include "engine/Composite.h"

#include "engine/BlendFunctors.h"
#include "engine/Image.h"
#include "engine/Translate.h"

namespace limnex {

namespace {
template <typename Mode> bool run(Image& base, const Image& top, float opacity) {
    if (top.channels == 4) {
        FilterFunctorBlendAlpha<Mode> op(base.data, base.channels, top.data, top.channels, opacity);
        return Filter<FilterFunctorBlendAlpha<Mode>>(top.width, top.height, op).doWork();
    }
    FilterFunctorBlendPlain<Mode> op(base.data, base.channels, top.data, top.channels, opacity);
    return Filter<FilterFunctorBlendPlain<Mode>>(top.width, top.height, op).doWork();
}

bool runMode(Image& base, const Image& top, BlendMode mode, float opacity) {
    switch (mode) {
    case BlendNormal:
        return run<blendop::Normal>(base, top, opacity);
    case BlendOverlay:
        return run<blendop::Overlay>(base, top, opacity);
    case BlendMultiply:
        return run<blendop::Multiply>(base, top, opacity);
    case BlendAdd:
        return run<blendop::Add>(base, top, opacity);
    case BlendSubtract:
        return run<blendop::Subtract>(base, top, opacity);
    case BlendDifference:
        return run<blendop::Difference>(base, top, opacity);
    case BlendHardLight:
        return run<blendop::HardLight>(base, top, opacity);
    case BlendScreen:
        return run<blendop::Screen>(base, top, opacity);
    case BlendColorBurn:
        return run<blendop::ColorBurn>(base, top, opacity);
    }
    return false;
}
} // namespace

bool compositeImage(Image& base, const Image& top, BlendMode mode, float opacity, std::string& error) {
    if (!base.isOk() || !top.isOk() || base.channels < 3 || top.channels < 3) {
        error = translate("Invalid image");
        return false;
    }
    if (base.width != top.width || base.height != top.height) {
        error = translate("Image sizes differ");
        return false;
    }
    if (!blendModeName(mode)[0]) {
        error = translate("Unknown blend mode");
        return false;
    }
    if (!runMode(base, top, mode, opacity)) {
        error = translate("Unable to apply overlay filter");
        return false;
    }
    if (base.channels == 4 && top.channels == 4) {
        FilterFunctorAddChannel merge(base.data, top.data, opacity);
        if (!Filter<FilterFunctorAddChannel>(top.width, top.height, merge).doWork()) {
            error = translate("Unable to combine alpha channels");
            return false;
        }
    }
    return true;
}

} // namespace limnex
