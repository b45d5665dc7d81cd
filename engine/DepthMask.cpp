/*
 * Turns a float depth buffer into an 8-bit mask of foreground, or of background when inverted. One
 * overload supplies the layer's own depth and processing size, and the other does the work: a
 * filter pass for the interior, then a separate pass for the last column and row. The mask comes
 * from new[] and passes to the caller, who must also expect nullptr.
 */
#include "engine/DepthMask.h"

#include "engine/Image.h"
#include "engine/Layer.h"

namespace limnex {

namespace {
template <typename F> bool run(const float* depth, unsigned char* mask, int width, int height) {
    return Filter<F>(width, height, F(depth, mask)).doWork();
}
} // namespace

unsigned char* Layer::getMaskViewportDepth(bool invertMask, bool smoothMask, const float* depth, int width,
                                           int height) {
    const size_t n = Image::byteCount(width, height, 1);
    unsigned char* mask = new unsigned char[n ? n : 1];
    bool ran = false;
    // With one background pixel among the four sampled, the plain mask gives 255 and the smooth
    // one 255 * 3 / 4 = 191.
    if (invertMask && smoothMask)
        ran = run<FilterFunctorDepthMaskInvertSmooth>(depth, mask, width, height);
    else if (invertMask)
        ran = run<FilterFunctorDepthMaskInvert>(depth, mask, width, height);
    else if (smoothMask)
        ran = run<FilterFunctorDepthMaskSmooth>(depth, mask, width, height);
    else
        ran = run<FilterFunctorDepthMask>(depth, mask, width, height);
    if (!ran) {
        delete[] mask;
        return nullptr;
    }
    // The operators' margins leave the last column and row unwritten, so these pixels are judged
    // by their own depth alone and are 0 or 255 even in a smooth mask. Without inversion, depth
    // 0.4 gives 255 and depth 1.0 gives 0.
    auto edge = [&](size_t i) {
        const bool background = depth[i] == 1.0f;
        mask[i] = (background == invertMask) ? 255 : 0;
    };
    // With a width of 0, the column index width - 1 would wrap to a huge size_t.
    if (width > 0)
        for (int y = 0; y < height; ++y)
            edge(size_t(y) * size_t(width) + size_t(width - 1));
    if (height > 0)
        for (int x = 0; x < width; ++x)
            edge(size_t(height - 1) * size_t(width) + size_t(x));
    return mask;
}

unsigned char* Layer::getMaskViewportDepth(bool invertMask, bool smoothMask) const {
    if (!m_viewportDepthFloat) return nullptr;
    int width = 0, height = 0;
    getProcessingSize(width, height);
    if (width < 1 || height < 1 || !viewportDepthCovers(width, height)) return nullptr;
    return getMaskViewportDepth(invertMask, smoothMask, m_viewportDepthFloat, width, height);
}

} // namespace limnex
