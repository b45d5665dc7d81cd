// The OpenGL drawing of the plot control's chart, for a target whose y axis grows upwards (a projection
// of one unit per pixel with the origin at the bottom left): the same layout as the device-context
// drawing, with text from a texture font.
#include "panels/OGLText.h"
#include "panels/PlotDescriptorGUI.h"

#include <GL/gl.h>

#include <boost/make_shared.hpp>

#include <algorithm>

namespace OrvaneWidgets {

// Shared by all records, so a name left behind by one record is deleted when generateTextures next
// runs on another.
std::vector<unsigned int> PlotDescriptorGUIControlPrecomputation::m_texturesToDelete;

namespace {

// The colour's own alpha is ignored: chart lines and points are drawn opaque.
void colour(const kt::math::vec4<float>& c) {
    glColor4f(c.x, c.y, c.z, 1.0f);
}

} // namespace

// OpenGL never hands out 0 as a texture name, so 0 means that no texture has been made yet.
unsigned int PlotDescriptorGUIControlPrecomputation::backgroundBitmapTexture() const {
    return m_backgroundTexture ? *m_backgroundTexture : 0;
}

// The waiting names are deleted before the early return, so the call frees them even when this
// record already has a texture. A new name has no pixels until the caller binds it and uploads
// them.
void PlotDescriptorGUIControlPrecomputation::generateTextures() {
    if (!m_texturesToDelete.empty()) {
        std::vector<GLuint> names(m_texturesToDelete.begin(), m_texturesToDelete.end());
        glDeleteTextures(GLsizei(names.size()), names.data());
        m_texturesToDelete.clear();
    }
    if (m_backgroundTexture) return;
    GLuint name = 0;
    glGenTextures(1, &name);
    // Records copied from this one share the name; the last one to go leaves it for deletion, since no
    // context need be current where a record is destroyed.
    m_backgroundTexture.reset(new unsigned int(name), [](const unsigned int* texture) {
        m_texturesToDelete.push_back(*texture);
        delete texture;
    });
}

// Adds up glyph widths in units of the font size and multiplies by scale only at the end, so
// rounding does not build up per glyph. With font size and line height 32 and two glyphs 16 wide,
// the sums are 1.0 and 1.5; at scale 12 the extent is 12 by 18.
void PlotDescriptorGUIControl::getTextExtentGL(const gl_font_ptr_t& font, const wxString& text, int& width,
                                               int& height, double scale) {
    width = height = 0;
    if (!font || font->m_fontSize <= 0) return;
    const double k = 1.0 / font->m_fontSize;
    const double step = 1.5 * font->m_lineHeight * k;
    double widest = 0, total = step, line = 0, lineHeight = step;
    for (wxUniChar c : text) {
        const int code = int(c.GetValue());
        if (code == 0) break;
        // A line break restarts the running width, while widest keeps the longest line so far.
        if (code == 10) {
            total += lineHeight;
            line = 0;
            lineHeight = step;
            continue;
        }
        const auto* glyph = font->glyph(code);
        // A character the font lacks takes no width.
        if (!glyph) continue;
        line += glyph->m_width * k;
        widest = std::max(widest, line);
        const double g = glyph->m_height * k;
        total = std::max(total, g);
        lineHeight = std::max(lineHeight, g);
    }
    width = int(widest * scale);
    height = int(total * scale);
}

// Lays the chart out if needed, then paints back to front: image, zero axes, axis marks, curves,
// value points, legend squares, cursor line and finally all texts. The depth test is off, so this
// order alone decides what covers what.
void PlotDescriptorGUIControl::renderGL(
    const wxRect& r, const plot_input_ptr_t& input, units_ptr_t units, gl_font_ptr_t font, double cursor,
    boost::shared_ptr<PlotDescriptorGUIControlPrecomputation> precomputation, double scale) {
    if (!input || r.width <= 0 || r.height <= 0) return;
    // Texts are measured at the size they are drawn: the chart's font height at the scale.
    const int fh = int(input->m_fontHeight * scale);
    // A record made here lives only for this call; a texture it made then joins the waiting list.
    if (!precomputation) precomputation = boost::make_shared<PlotDescriptorGUIControlPrecomputation>();
    // A finished record is reused only at scale 1, and nothing here compares its rectangle, input
    // or units with the current ones. A caller that changes any of them must pass a record that is
    // not marked done. At other scales the record passed in is overwritten.
    if (!(scale == 1.0 && precomputation->m_done)) {
        *precomputation = PlotDescriptorGUIControlPrecomputation();
        precompute(
            input, units, r,
            [font, fh](const wxString& text, int& w, int& h) { getTextExtentGL(font, text, w, h, fh); }, true,
            *precomputation, scale);
    }
    PlotDescriptorGUIControlPrecomputation& p = *precomputation;
    const wxRect& plot = p.m_plotRect;

    // The blend function, point size, line width and texture binding changed below are restored by
    // the matching pop. Client array state is not covered, so the arrays are switched off by hand.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_TEXTURE_BIT |
                 GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // Integer coordinates name pixels: their centres are half a unit in.
    glTranslatef(0.5f, 0.5f, 0.0f);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);

    const PlotDescriptorGUIControlImage& image = input->m_backgroundImage;
    if (image.isOk() && p.m_backgroundBitmap.IsOk()) {
        glEnable(GL_TEXTURE_2D);
        // The pixels are uploaded once per texture; later calls with the same record only bind it.
        if (!p.backgroundBitmapTexture()) {
            p.generateTextures();
            glBindTexture(GL_TEXTURE_2D, p.backgroundBitmapTexture());
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            // Only level 0 is uploaded, and the default minifying filter expects mipmaps, which
            // would leave the texture incomplete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // Red in the lowest byte: the bytes of each pixel are red, green, blue and an unused fourth.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.m_width, image.m_height, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, image.m_bitmap.data());
        }
        glBindTexture(GL_TEXTURE_2D, p.backgroundBitmapTexture());
        // Modulate multiplies the texels by the current colour, so white leaves the image
        // unchanged.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        const int w = p.m_backgroundBitmap.GetWidth(), h = p.m_backgroundBitmap.GetHeight();
        const float x0 = plot.x + (plot.width - w) / 2, y0 = plot.y + (plot.height - h) / 2;
        // The image's first row is its top.
        glColor4f(1, 1, 1, 1);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 1);
        // Taking off half a unit cancels the translation above, so the quad's edges fall on pixel
        // borders instead of centres.
        glVertex2f(x0 - 0.5f, y0 - 0.5f);
        glTexCoord2f(1, 1);
        glVertex2f(x0 + w - 0.5f, y0 - 0.5f);
        glTexCoord2f(1, 0);
        glVertex2f(x0 + w - 0.5f, y0 + h - 0.5f);
        glTexCoord2f(0, 0);
        glVertex2f(x0 - 0.5f, y0 + h - 0.5f);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }

    glColor4f(0, 0, 0, 1);
    glBegin(GL_LINES);
    // The axis is drawn where data zero lands, and left out when that is outside the plot. With
    // plot.y 20 and height 100, rows 19 to 120 are accepted.
    const int y0 = int(toScreenY(0, plot, p.m_offset.y, p.m_scale.y, true));
    if (plot.y - 1 <= y0 && y0 <= plot.y + plot.height) {
        glVertex2i(plot.x, y0);
        glVertex2i(plot.x + plot.width, y0);
    }
    const int x0 = int(toScreenX(0, plot, p.m_offset.x, p.m_scale.x));
    if (plot.x - 1 <= x0 && x0 <= plot.x + plot.width) {
        glVertex2i(x0, plot.y);
        glVertex2i(x0, plot.y + plot.height);
    }
    glEnd();

    if (!p.m_axisLegendLines.empty()) {
        std::vector<GLint> vertices;
        std::vector<GLfloat> colours;
        // Colours are stored per vertex, so both ends of a mark have an entry.
        for (size_t i = 0; i < p.m_axisLegendLines.size(); ++i) {
            vertices.insert(vertices.end(), {p.m_axisLegendLines[i].x, p.m_axisLegendLines[i].y});
            const auto& c = p.m_axisLegendColors[i];
            colours.insert(colours.end(), {c.x, c.y, c.z, 1.0f});
        }
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(2, GL_INT, 0, vertices.data());
        glColorPointer(4, GL_FLOAT, 0, colours.data());
        glDrawArrays(GL_LINES, 0, GLsizei(p.m_axisLegendLines.size()));
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }

    for (size_t c = 0; c < input->m_curves.size() && c < p.m_curvePoints.size(); ++c) {
        if (p.m_curvePoints[c].empty()) continue;
        colour(input->m_curves[c].m_color);
        glBegin(GL_LINE_STRIP);
        for (const wxPoint& point : p.m_curvePoints[c])
            glVertex2i(point.x, point.y);
        glEnd();
    }

    // Value points grow with the chart: 1 pixel below a height of 200, 4 at 450.
    glPointSize(float(std::max(1, r.height / 100)));
    glBegin(GL_POINTS);
    for (size_t i = 0; i < input->m_values.size(); ++i) {
        colour(input->m_values[i].m_color);
        // The stored position is the label's left edge, so half the label's width is added: x 40
        // and width 30 put the point at 55.
        glVertex2i(p.m_valuePositions[i].x + p.m_valueSizes[i].x / 2, p.m_valuePositions[i].y);
    }
    glEnd();

    // The halving is an integer division: a font height of 11 gives a step of 15.
    const int step = 3 * (fh / 2);
    glPointSize(float(std::max(1, fh)));
    glBegin(GL_POINTS);
    int legendY = p.m_legendRect.y + p.m_legendRect.height - step;
    for (const auto& legend : input->m_legends) {
        // Rows run down from the top of the legend, which means subtracting because y grows
        // upwards.
        colour(legend.m_color);
        glVertex2i(p.m_legendRect.x + step, legendY);
        legendY -= step;
    }
    glEnd();
    glPointSize(1);

    const int cursorX = int(toScreenX(cursor, plot, p.m_offset.x, p.m_scale.x));
    // Keeps the cursor line off the plot's edges: with plot.x 50 and width 200 it shows from 52 to
    // 247.
    if (cursorX > plot.x + 1 && cursorX < plot.x + plot.width - 2) {
        glLineWidth(2);
        glColor4f(0, 0, 0, 1);
        glBegin(GL_LINES);
        glVertex2i(cursorX, plot.y + plot.height);
        glVertex2i(cursorX, plot.y + 1);
        glEnd();
        glLineWidth(1);
    }

    // Without a font the chart is still drawn, only without texts.
    if (font) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_TEXTURE_2D);
        font->bindTexture();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        // Measured before the quad batch opens: nothing but vertex data may come between its ends.
        int titleW = 0, titleH = 0;
        getTextExtentGL(font, wxString(input->m_title), titleW, titleH, fh);
        std::vector<kt::math::vec2<float>> values, points;
        // Sampled anew on each call, since the cursor can move while the layout record stays the
        // same.
        sample(input, float(toScreenX(cursor, plot, p.m_offset.x, p.m_scale.x)), float(cursor), plot,
               p.m_offset, p.m_scale, values, points, true);
        const float size = float(fh);
        glBegin(GL_QUADS);
        glColor4f(0, 0, 0, 1);
        if (!input->m_title.empty())
            font->draw(input->m_title, float(p.m_windowRect.x + p.m_windowRect.width / 2 - titleW / 2),
                       float(p.m_titleY), size);
        for (size_t i = 0; i < input->m_axisLegends.size(); ++i) {
            if (!p.m_axisLegendLabelVisible[i]) continue;
            colour(input->m_axisLegends[i].m_color);
            // Each mark owns two consecutive points, so mark i starts at 2 * i, and its label
            // begins at that point's x.
            font->draw(input->m_axisLegends[i].getValue(units), float(p.m_axisLegendLines[2 * i].x),
                       float(p.m_axisLegendLabelY[i]), size);
        }
        glColor4f(0, 0, 0, 1);
        // A hidden label loses only its text; its point was drawn above.
        for (size_t i = 0; i < input->m_values.size(); ++i)
            if (p.m_valueVisible[i])
                font->draw(p.m_valueTexts[i].ToStdWstring(), float(p.m_valuePositions[i].x),
                           float(p.m_valuePositions[i].y), size);
        // Restarts at the same row and uses the same step as the squares, which keeps each label
        // beside its own square.
        legendY = p.m_legendRect.y + p.m_legendRect.height - step;
        for (const auto& legend : input->m_legends) {
            font->draw(legend.m_text, float(p.m_legendRect.x + 3 * fh), float(legendY + fh / 2), size);
            legendY -= step;
        }
        for (size_t i = 0; i < values.size(); ++i)
            font->draw(hoverText(input, units, values[i].y).ToStdWstring(), points[i].x,
                       points[i].y + 3 * (fh / 2), size);
        glEnd();
    }

    // The matrix mode must still be modelview here, or the pop would hit another stack.
    glPopMatrix();
    glPopAttrib();
}

} // namespace OrvaneWidgets
