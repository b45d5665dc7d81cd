/*
 * Draws text in OpenGL from a single image of pre-rendered glyphs. The constructor needs no OpenGL
 * context: it measures the font, draws the characters into a grid and turns their brightness into
 * alpha. bindTexture() uploads that image when first needed; it has to run before the caller opens
 * the quad batch that draw() fills, because textures cannot be bound inside one. releaseTexture()
 * drops only the texture, and the kept image lets a later bindTexture() upload it again.
 */
#include "panels/OGLText.h"

#include <GL/gl.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/font.h>

#include <algorithm>
#include <cmath>

namespace kt {
namespace rendering {

template <class Char> OGLText<Char>::OGLText(const wxFont& font, int first, int last) {
    m_firstCode = first;
    m_lastCode = last;
    // The default range 32 to 255 gives 224 glyphs; a range with last below first gives none.
    const int count = std::max(0, last - first + 1);
    m_index.assign(size_t(count), -1);
    // A memory DC needs a bitmap selected before it can measure text.
    wxBitmap probe(1, 1);
    wxMemoryDC measure(probe);
    measure.SetFont(font);
    m_lineHeight = measure.GetCharHeight();
    // The line height serves as the font size, so the size passed to draw() is the height of a
    // glyph cell.
    m_fontSize = float(m_lineHeight);
    // Sixteen glyph cells a row, each as wide as the widest glyph and a pixel apart, so that linear
    // filtering never reaches a neighbour.
    int widest = 1;
    for (int code = first; code <= last; ++code) {
        wxCoord w = 0, h = 0;
        measure.GetTextExtent(wxString(wxUniChar(code)), &w, &h);
        widest = std::max(widest, int(w));
    }
    measure.SelectObject(wxNullBitmap);
    // Rounds up to whole rows: 224 glyphs take 14 rows, 225 take 15.
    const int columns = 16, rows = (count + columns - 1) / columns;
    // The two extra pixels leave a margin of one on each side. With a widest glyph of 20 the cells
    // are 22 wide, and glyph 17, in column 1, starts at x 23.
    const int cellW = widest + 2, cellH = m_lineHeight + 2;
    m_textureWidth = columns * cellW;
    m_textureHeight = std::max(1, rows * cellH);
    wxBitmap canvas(m_textureWidth, m_textureHeight, 24);
    {
        // The inner scope destroys the DC and so releases the canvas before it is converted to an
        // image.
        wxMemoryDC dc(canvas);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
        dc.SetFont(font);
        dc.SetTextForeground(*wxWHITE);
        for (int i = 0; i < count; ++i) {
            Glyph g;
            g.m_code = first + i;
            g.m_atlasX = (i % columns) * cellW + 1;
            g.m_atlasY = (i / columns) * cellH + 1;
            const wxString text(wxUniChar(g.m_code));
            wxCoord w = 0, h = 0;
            dc.GetTextExtent(text, &w, &h);
            g.m_width = g.m_advance = int(w);
            g.m_height = m_lineHeight;
            dc.DrawText(text, g.m_atlasX, g.m_atlasY);
            g.m_left = float(g.m_atlasX) / m_textureWidth;
            g.m_right = float(g.m_atlasX + g.m_width) / m_textureWidth;
            g.m_top = float(g.m_atlasY) / m_textureHeight;
            g.m_bottom = float(g.m_atlasY + g.m_height) / m_textureHeight;
            m_index[size_t(i)] = int(m_glyphs.size());
            m_glyphs.push_back(g);
        }
    }
    // White glyphs whose coverage is the alpha, so that the current colour tints them.
    const wxImage drawn = canvas.ConvertToImage();
    m_atlas = wxImage(m_textureWidth, m_textureHeight);
    m_atlas.InitAlpha();
    std::fill(m_atlas.GetData(), m_atlas.GetData() + size_t(m_textureWidth) * m_textureHeight * 3, 255);
    const unsigned char* rgb = drawn.GetData();
    unsigned char* alpha = m_atlas.GetAlpha();
    // Subpixel smoothing can give the three channels different values; the strongest counts, so
    // (40, 200, 120) gives alpha 200.
    for (size_t k = 0; k < size_t(m_textureWidth) * m_textureHeight; ++k)
        alpha[k] = std::max({rgb[3 * k], rgb[3 * k + 1], rgb[3 * k + 2]});
}

// Returns null outside the range. The pointer goes into m_glyphs and is valid only while that
// vector is unchanged.
template <class Char> const typename OGLText<Char>::Glyph* OGLText<Char>::glyph(int code) const {
    if (code < m_firstCode || code > m_lastCode) return nullptr;
    const int index = m_index[size_t(code - m_firstCode)];
    return index < 0 ? nullptr : &m_glyphs[size_t(index)];
}

// With a line height of 20 and size 10 the scale is 0.5: a glyph 12 pixels wide moves the pen by
// 6, and a line feed lowers y by 15.
template <class Char>
bool OGLText<Char>::draw(const std::basic_string<Char>& text, float x, float y, float size) const {
    // A default-constructed font has zero sizes, which would be divided by below.
    if (m_fontSize <= 0 || m_textureWidth <= 0 || m_textureHeight <= 0) return true;
    const float k = size / m_fontSize;
    // Half a texel inwards puts the quad's edges on texel centres, so filtering does not blend in
    // the margin.
    const float hx = 0.5f / m_textureWidth, hy = 0.5f / m_textureHeight;
    float pen = x;
    for (Char c : text) {
        const int code = int(c);
        if (code == 0) return true;
        if (code == 10) {
            y -= 1.5f * m_lineHeight * k;
            pen = x;
            continue;
        }
        const Glyph* g = glyph(code);
        // A character without a glyph is skipped and takes no space.
        if (!g) continue;
        const float w = g->m_width * k, h = g->m_height * k;
        // Corners run top left, bottom left, bottom right, top right, which is counter-clockwise
        // with y upwards.
        glTexCoord2f(g->m_left + hx, g->m_top + hy);
        glVertex2f(pen, y);
        glTexCoord2f(g->m_left + hx, g->m_bottom - hy);
        glVertex2f(pen, y - h);
        glTexCoord2f(g->m_right - hx, g->m_bottom - hy);
        glVertex2f(pen + w, y - h);
        glTexCoord2f(g->m_right - hx, g->m_top + hy);
        glVertex2f(pen + w, y);
        pen += w;
    }
    return true;
}

template <class Char> void OGLText<Char>::bindTexture() {
    if (!m_texture && m_atlas.IsOk()) {
        std::vector<unsigned char> rgba(size_t(m_textureWidth) * m_textureHeight * 4);
        const unsigned char* rgb = m_atlas.GetData();
        const unsigned char* alpha = m_atlas.GetAlpha();
        // wxImage keeps colour and alpha in separate arrays, while the upload wants them
        // interleaved.
        for (size_t k = 0; k < size_t(m_textureWidth) * m_textureHeight; ++k) {
            rgba[4 * k] = rgb[3 * k];
            rgba[4 * k + 1] = rgb[3 * k + 1];
            rgba[4 * k + 2] = rgb[3 * k + 2];
            rgba[4 * k + 3] = alpha[k];
        }
        GLuint name = 0;
        glGenTextures(1, &name);
        m_texture = name;
        glBindTexture(GL_TEXTURE_2D, m_texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_textureWidth, m_textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
        // The new texture is still bound from the upload.
        return;
    }
    glBindTexture(GL_TEXTURE_2D, m_texture);
}

template <class Char> void OGLText<Char>::releaseTexture() {
    if (!m_texture) return;
    GLuint name = m_texture;
    glDeleteTextures(1, &name);
    // Zero marks the texture as absent: a second release does nothing and the next bindTexture()
    // uploads again.
    m_texture = 0;
}

// The member bodies live here, so each character type in use needs its own instantiation line.
template class OGLText<wchar_t>;

} // namespace rendering
} // namespace kt
