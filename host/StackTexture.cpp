#include "host/StackTexture.h"

#include "engine/Image.h"
#include "engine/SteadyClock.h"
#include "host/LimnexTool.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace limnex {

StackTexture::StackTexture(std::function<double()> clock) : m_clock(std::move(clock)) {}

double StackTexture::now() const {
    if (m_clock) return m_clock();
    return steadySeconds();
}

bool StackTexture::update(const Image& image, unsigned version, int viewWidth, int viewHeight, bool running,
                          Upload& upload) {
    const bool sameView = &image == m_image && viewWidth == m_viewWidth && viewHeight == m_viewHeight;
    if (sameView && version == m_version) return false;
    // Only a newer step of the same run: the copy at the view's size waits while it would cost more than a
    // fortieth of the time since the last one.
    if (sameView && running && m_reduced && now() - m_madeAt < 40.0 * m_cost) {
        m_stale = true;
        return false;
    }
    m_stale = false;
    m_image = &image;
    m_version = version;
    m_viewWidth = viewWidth;
    m_viewHeight = viewHeight;
    m_reduced = viewWidth > 0 && viewHeight > 0 && (image.width > viewWidth || image.height > viewHeight);
    if (m_reduced) {
        const double start = now();
        sampleForView(image, viewWidth, viewHeight, m_copy);
        m_madeAt = now();
        m_cost = m_madeAt - start;
        upload = {m_copy.data(), viewWidth, viewHeight};
    } else {
        std::vector<unsigned char>().swap(m_copy);
        upload = {image.data, image.width, image.height};
    }
    return true;
}

void StackTexture::forget() {
    m_image = nullptr;
    m_stale = false;
    m_viewWidth = m_viewHeight = -1;
    std::vector<unsigned char>().swap(m_copy);
}

void sampleForView(const Image& image, int width, int height, std::vector<unsigned char>& out) {
    out.assign(size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 3, 0);
    if (!image.isOk() || image.channels != 3 || width <= 0 || height <= 0) return;
    const int iw = image.width, ih = image.height;
    const int c = stackImageOffset(iw, ih, width, height);
    // Texture coordinates run from -c to iw + c across the view and from 0 to ih up it; each pixel shows
    // the texel under its centre.
    std::vector<int> columns(static_cast<size_t>(width));
    const double across = double(iw + 2 * c) / double(width);
    for (int x = 0; x < width; ++x)
        columns[size_t(x)] = std::clamp(int(double(-c) + (double(x) + 0.5) * across), 0, iw - 1);
    for (int y = 0; y < height; ++y) {
        const int row = std::clamp(int((double(y) + 0.5) * double(ih) / double(height)), 0, ih - 1);
        const unsigned char* source = image.data + size_t(row) * size_t(iw) * 3;
        unsigned char* target = out.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = source + size_t(columns[size_t(x)]) * 3;
            target[0] = p[0];
            target[1] = p[1];
            target[2] = p[2];
            target += 3;
        }
    }
}

} // namespace limnex
