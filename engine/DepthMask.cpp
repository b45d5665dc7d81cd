#include "engine/DepthMask.h"

#include "engine/Image.h"

namespace limnex {

namespace {
template <typename F> void run(const float* depth, unsigned char* mask, int width, int height) {
    Filter<F>(width, height, F(depth, mask)).doWork();
}
} // namespace

unsigned char* makeDepthMask(bool invertMask, bool smoothMask, const float* depth, int width, int height) {
    const size_t n = Image::byteCount(width, height, 1);
    unsigned char* mask = new unsigned char[n ? n : 1];
    if (invertMask && smoothMask)
        run<FilterFunctorDepthMaskInvertSmooth>(depth, mask, width, height);
    else if (invertMask)
        run<FilterFunctorDepthMaskInvert>(depth, mask, width, height);
    else if (smoothMask)
        run<FilterFunctorDepthMaskSmooth>(depth, mask, width, height);
    else
        run<FilterFunctorDepthMask>(depth, mask, width, height);
    auto edge = [&](size_t i) {
        const bool background = depth[i] == 1.0f;
        mask[i] = (background == invertMask) ? 255 : 0;
    };
    if (width > 0)
        for (int y = 0; y < height; ++y)
            edge(size_t(y) * size_t(width) + size_t(width - 1));
    if (height > 0)
        for (int x = 0; x < width; ++x)
            edge(size_t(height - 1) * size_t(width) + size_t(x));
    return mask;
}

} // namespace limnex
