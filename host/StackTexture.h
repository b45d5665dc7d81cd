#pragma once

#include <functional>
#include <vector>

namespace limnex {

class Image;

// What the view's texture holds of the processor's image. The image is specified again only when it
// changed since the last upload (or the view's size did); an image larger than the view is uploaded as a
// copy at the view's size, sampled as the nearest-pixel drawing of the whole image would show it, so that
// a large render's redraws cost the view's pixels, not the output's. While the processor runs, that copy
// is remade at most so often that making it takes a fortieth of the time: at print size a step can take less
// than the copy, and the steps must not wait for it.
class StackTexture {
public:
    // The clock in seconds; the steady clock by default.
    explicit StackTexture(std::function<double()> clock = {});

    struct Upload {
        const unsigned char* pixels = nullptr; // RGB, rows bottom-up, no padding
        int width = 0, height = 0;
    };

    // Whether the texture must be specified again to draw image (whose pixels the processor's version
    // counter names) in a viewWidth x viewHeight view; when it must, `upload` says with what. `running`:
    // the processor's run goes on, so a newer image comes soon and a reduced copy may wait for it.
    bool update(const Image& image, unsigned version, int viewWidth, int viewHeight, bool running,
                Upload& upload);
    // Whether the texture shows an older version of the image than the last update was given: the view
    // needs one more redraw once the run has ended.
    bool stale() const { return m_stale; }
    // Whether the texture holds a copy at the view's size (drawn one to one) rather than the image.
    bool reduced() const { return m_reduced; }
    // The texture was deleted or respecified elsewhere: the next update uploads.
    void forget();

private:
    double now() const;

    std::function<double()> m_clock;
    // When the last reduced copy was made and how long it took, in seconds.
    double m_madeAt = 0.0, m_cost = 0.0;
    bool m_stale = false;
    const Image* m_image = nullptr;
    unsigned m_version = 0;
    int m_viewWidth = -1, m_viewHeight = -1;
    bool m_reduced = false;
    std::vector<unsigned char> m_copy;
};

// The view's pixels of an RGB image drawn over a width x height view by its height and centred, as
// nearest-pixel sampling of the textured quad gives them (edges clamped); rows bottom-up.
void sampleForView(const Image& image, int width, int height, std::vector<unsigned char>& out);

} // namespace limnex
