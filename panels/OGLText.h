#pragma once
// A texture font for OpenGL drawing: the glyphs of one font rendered once into an atlas image, uploaded as
// a texture when a context is current, and drawn as one textured quad per glyph. Widths and heights are in
// the font's pixels; a text is drawn at any size by scaling them.

#include <string>
#include <vector>

#include <wx/image.h>

class wxFont;

namespace kt {
namespace rendering {

template <class Char> class OGLText {
public:
    struct Glyph {
        int m_code = 0;
        // Where the glyph's cell starts in the atlas, in texels, and its advance (equal to the width: the
        // glyphs are whole text cells).
        int m_atlasX = 0;
        int m_atlasY = 0;
        int m_advance = 0;
        int m_width = 0;
        int m_height = 0;
        float m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    };

    OGLText() = default;
    // Renders the codes first to last of the font into the atlas.
    explicit OGLText(const wxFont& font, int first = 32, int last = 255);
    OGLText(const OGLText&) = delete;
    OGLText& operator=(const OGLText&) = delete;

    // Emits four texture-coordinate and vertex pairs per glyph, the pen starting at (x, y) with y growing
    // upwards (the glyphs hang below it); a line feed starts the next line 1.5 line heights lower. The
    // caller binds the texture and opens the quad batch. Ends at a 0 character.
    bool draw(const std::basic_string<Char>& text, float x, float y, float size) const;

    // With a context current: uploads the atlas on the first call, then binds the texture.
    void bindTexture();
    // With the context current that holds the texture; a destroyed context takes its textures with it.
    void releaseTexture();
    unsigned int texture() const { return m_texture; }
    const wxImage& atlas() const { return m_atlas; }
    const Glyph* glyph(int code) const;

    int m_lineHeight = 0;
    float m_fontSize = 0;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    int m_firstCode = 0;
    int m_lastCode = -1;
    std::vector<int> m_index; // code - first code -> glyph number
    std::vector<Glyph> m_glyphs;

private:
    wxImage m_atlas; // white, the glyphs' coverage in alpha; row 0 is the top (texture t = 0)
    unsigned int m_texture = 0;
};

} // namespace rendering
} // namespace kt
