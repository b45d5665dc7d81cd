/*
 * Blends one image onto another in place, choosing an operator type from the blend mode and the
 * top's channel count and running it through the row filter. The checks come first and return
 * before the filter starts, so a refused call leaves the base as it was. Each failure sets a
 * translated message.
 */
#include "engine/Composite.h"

#include "engine/BlendFunctors.h"
#include "engine/Image.h"
#include "engine/Translate.h"

namespace limnex {

namespace {
// The alpha-weighted form merges the alphas of two four-channel images in the same pass.
template <typename Mode> bool run(Image& base, const Image& top, float opacity) {
    if (top.channels == 4) {
        FilterFunctorBlendAlpha<Mode> op(base.data, base.channels, top.data, top.channels, opacity, true);
        return Filter<FilterFunctorBlendAlpha<Mode>>(top.width, top.height, op).doWork();
    }
    FilterFunctorBlendPlain<Mode> op(base.data, base.channels, top.data, top.channels, opacity);
    return Filter<FilterFunctorBlendPlain<Mode>>(top.width, top.height, op).doWork();
}
} // namespace

bool compositeImage(Image& base, const Image& top, BlendMode mode, float opacity, std::string& error) {
    if (!base.isOk() || !top.isOk() || base.channels < 3 || top.channels < 3) {
        error = translate("Invalid image");
        return false;
    }
    // The filter derives one pixel index from the top's width, so a base of another width would be
    // addressed at the wrong rows.
    if (base.width != top.width || base.height != top.height) {
        error = translate("Image sizes differ");
        return false;
    }
    if (!blendModeName(mode)[0]) {
        error = translate("Unknown blend mode");
        return false;
    }
    bool done = false;
    // The argument m only carries the operator's type; the outcome leaves the lambda through done.
    blendop::withMode(mode, [&](auto m) { done = run<decltype(m)>(base, top, opacity); });
    if (!done) {
        error = translate("Unable to apply overlay filter");
        return false;
    }
    return true;
}

} // namespace limnex
