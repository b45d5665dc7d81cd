/*
 * Draws a plot of curves, labelled values, axis lines, a legend and an optional background
 * picture, lets the user read curve values under the mouse, and exports the result as an image or
 * CSV. PlotDescriptorGUI::set() turns the parameter value into an input object and hands it to the
 * control, whose OnPaint() calls render(). render() has precompute() lay everything out in pixels
 * first and then only draws the result. OnPaint() keeps the plot rectangle, offset and scale of
 * the last drawing, and the mouse handler uses them to turn a cursor position back into data. The
 * export and the enlarged dialog go through the same render(), with the same input object.
 */
#include "panels/PlotDescriptorGUI.h"

#include "panels/ControlsCreator.h"
#include "params/UnitsManager.h"
#include "widgets/OrvGraphicLayout.h"

#include <boost/make_shared.hpp>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace OrvaneWidgets {

namespace {

wxColour toColour(const kt::math::vec4<float>& c) {
    auto byte = [](float v) {
        const float b = std::floor(v * 255.0f + 0.5f);
        return static_cast<unsigned char>(b < 0 ? 0 : (b > 255 ? 255 : b));
    };
    return wxColour(byte(c.x), byte(c.y), byte(c.z), 255);
}

// Builds label, number and unit separated by spaces, leaving out the parts that are absent. A
// label-only value returns before the number is formatted. computeValues() measures this same
// string that render() later draws.
std::wstring valueText(const PlotDescriptorGUIControlValue& v, const units_ptr_t& units) {
    std::wstring text = v.m_label;
    if (v.m_labelOnly) return text;
    if (!text.empty()) text += L" ";
    if (v.m_unit.empty()) return text + formatNumber(v.m_format, v.m_value);
    // Without a units manager the value stays in the unit it is stored in.
    const float shown = units ? units->get<float>(v.m_value, v.m_unit) : v.m_value;
    return text + formatNumber(v.m_format, shown) + L" " +
           (units ? units->getCurrentUnit(v.m_unit) : v.m_unit);
}

void reportExportFailure(wxWindow* parent, const wxString& path) {
    wxMessageDialog(parent, wxString::Format(wxGetTranslation("The plot could not be exported to %s."), path),
                    wxGetTranslation("Export"), wxOK | wxICON_ERROR)
        .ShowModal();
}

} // namespace

PlotDescriptorGUIControl::PlotDescriptorGUIControl(wxWindow* parent, int id, const wxPoint& pos,
                                                   const wxSize& size, long style, const wxString& name)
    : wxWindow(parent, id, pos, size, style, name) {
    // With this style the system does not erase the background, so OnPaint() has to fill the whole
    // client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &PlotDescriptorGUIControl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &PlotDescriptorGUIControl::OnMouseLeftDown, this);
    Bind(wxEVT_MOTION, &PlotDescriptorGUIControl::OnMouseMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &PlotDescriptorGUIControl::OnMouseLeave, this);
}

PlotDescriptorGUIControl::~PlotDescriptorGUIControl() {
    Unbind(wxEVT_PAINT, &PlotDescriptorGUIControl::OnPaint, this);
    Unbind(wxEVT_LEFT_DOWN, &PlotDescriptorGUIControl::OnMouseLeftDown, this);
    Unbind(wxEVT_MOTION, &PlotDescriptorGUIControl::OnMouseMotion, this);
    Unbind(wxEVT_LEAVE_WINDOW, &PlotDescriptorGUIControl::OnMouseLeave, this);
}

// The hover marks belong to the old curves and are dropped with them. No repaint is requested
// here; a caller that replaces the input of a visible control has to call Refresh().
void PlotDescriptorGUIControl::setInput(plot_input_ptr_t input) {
    m_input = input;
    m_hoverValues.clear();
    m_hoverPoints.clear();
}

// The offset is the negated minimum and the scale is one over the range, so the data first maps to
// 0..1 and then to the rectangle. For data from 10 to 30 the offset is -10 and the scale 0.05; x =
// 20 gives 0.5, the middle of the rectangle.
double PlotDescriptorGUIControl::toScreenX(double x, const wxRect& r, double offset, double scale) {
    return r.x + (x + offset) * scale * r.width;
}

// With upward set, the target's y coordinate grows upward and larger values get larger
// coordinates. Otherwise the result is counted back from the bottom edge, as window coordinates
// grow downward.
double PlotDescriptorGUIControl::toScreenY(double y, const wxRect& r, double offset, double scale,
                                           bool upward) {
    const double t = (y + offset) * scale;
    return upward ? r.y + t * r.height : r.y + r.height - t * r.height;
}

void PlotDescriptorGUIControl::getTextExtent(wxDC* dc, const wxString& text, int& width, int& height) {
    wxCoord w = 0, h = 0;
    dc->GetMultiLineTextExtent(text, &w, &h);
    width = w;
    height = h;
}

// Splits the area into title, plot and legend. With a 400 by 300 rectangle at the origin, font
// height 10, a title and two legend entries, the title takes 20 pixels and the legend 3 * 5 * 4 =
// 60. That leaves a plot 220 high, and the margin of 10 on each side shrinks it to 380 by 200 at
// (10, 30).
void PlotDescriptorGUIControl::computeRects(const plot_input_ptr_t& input, const wxRect& rect, wxRect& plot,
                                            wxRect& legend, bool upward, double scale) {
    const int fh = int(input->m_fontHeight * scale);
    const int half = fh / 2;
    const int legendHeight = 3 * half * (int(input->m_legends.size()) + 2);
    plot = rect;
    if (!input->m_title.empty()) {
        plot.y += 2 * fh;
        plot.height -= 2 * fh;
    }
    legend = rect;
    plot.height -= legendHeight;
    legend.y = plot.y + plot.height - 1;
    legend.height = legendHeight;
    // For an upward y axis both rectangles are mirrored within the area. In the example above the
    // plot, before its margin, moves from y = 20 to 300 - 20 - 220 = 60.
    if (upward) {
        plot.y = rect.height + 2 * rect.y - plot.y - plot.height;
        legend.y = rect.height + 2 * rect.y - legendHeight - legend.y;
    }
    const int margin = std::max(rect.width / 40, rect.height / 40);
    plot.Inflate(-margin, -margin);
}

// Finds the common range of all curve points and labelled values, so that a value lying off the
// curves still falls inside the plot.
void PlotDescriptorGUIControl::computeOffsetAndScale(const plot_input_ptr_t& input,
                                                     kt::math::vec2<float>& offset,
                                                     kt::math::vec2<float>& scale) {
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    auto widen = [&](const kt::math::vec2<float>& p) {
        minX = std::min(minX, double(p.x));
        minY = std::min(minY, double(p.y));
        maxX = std::max(maxX, double(p.x));
        maxY = std::max(maxY, double(p.y));
    };
    for (const auto& curve : input->m_curves)
        for (const auto& p : curve.m_points)
            widen(p);
    for (const auto& v : input->m_values)
        widen(v.m_position);
    offset = kt::math::vec2<float>(float(-minX), float(-minY));
    // A range too small to divide by keeps the scale 0, which puts all its points on the left or
    // bottom edge of the plot. OnMouseMotion() tests for this zero before dividing.
    scale = kt::math::vec2<float>(0, 0);
    const double eps = 1.1920928955078125e-7;
    if (maxX - minX > eps) scale.x = float(1.0 / (maxX - minX));
    if (maxY - minY > eps) scale.y = float(1.0 / (maxY - minY));
}

void PlotDescriptorGUIControl::computeCurvePoints(const plot_input_ptr_t& input, const wxRect& plot,
                                                  const kt::math::vec2<float>& offset,
                                                  const kt::math::vec2<float>& scale, bool upward,
                                                  std::vector<std::vector<wxPoint>>& out) {
    out.assign(input->m_curves.size(), std::vector<wxPoint>());
    for (size_t c = 0; c < input->m_curves.size(); ++c) {
        const auto& points = input->m_curves[c].m_points;
        out[c].resize(points.size());
        for (size_t i = 0; i < points.size(); ++i)
            out[c][i] = wxPoint(int(toScreenX(points[i].x, plot, offset.x, scale.x)),
                                int(toScreenY(points[i].y, plot, offset.y, scale.y, upward)));
    }
}

// Decides whether a label fits among those already placed. The occupancy maps a left edge to the
// labels starting there, as top edge to width. With a 40 by 12 label at (100, 50), another of that
// size at (120, 55) is refused, because 140 > 120 and 62 > 55. Heights are not stored; the new
// label's height is used for both sides.
bool PlotDescriptorGUIControl::checkValueVisibility(const wxPoint& position, const wxSize& size, int widest,
                                                    occupancy_t& occupancy) {
    const int x = position.x, y = position.y, w = size.x, h = size.y;
    if (!occupancy.empty()) {
        // A label starting at x - widest or further left ends at x at the latest, provided widest
        // covers the widths placed so far, so the search starts just to the right of that.
        int key = x - widest;
        bool first = true;
        for (;;) {
            auto column = occupancy.upper_bound(key);
            if (column == occupancy.end()) {
                if (!first) break;
                column = occupancy.begin();
            }
            first = false;
            // Columns are sorted by left edge, so once one starts beyond the label's right edge
            // the later ones do too.
            if (column->first > x + w) break;
            key = column->first;
            // The nearest label of a column: the first at or below y - h - 1; it overlaps when it is within
            // h.
            auto nearest = [&](occupancy_t::iterator c) { return c->second.lower_bound(y - h - 1); };
            auto overlaps = [&](occupancy_t::iterator c, std::map<int, int>::iterator e) {
                return e != c->second.end() && e->first < y + h && e->first + h > y;
            };
            auto d = column;
            auto entry = nearest(d);
            while (d != occupancy.begin() && !overlaps(d, entry)) {
                --d;
                entry = nearest(d);
            }
            if (entry != d->second.end() && d->first < x + w && entry->first < y + h &&
                entry->first + h > y && d->first + entry->second > x)
                return false;
            if (column->first == key && std::next(column) == occupancy.end()) break;
        }
    }
    // Only an accepted label is recorded. A refused one takes no space and cannot push out later
    // labels, so among colliding labels the earlier one stays.
    occupancy[x][y] = w;
    return true;
}

// Places the label of each value. The plot rectangle, offset and scale must be set, and the
// per-value vectors already sized, because the entries are written by index.
void PlotDescriptorGUIControl::computeValues(const plot_input_ptr_t& input, units_ptr_t units,
                                             occupancy_t& occupancy, const measure_t& measure,
                                             PlotDescriptorGUIControlPrecomputation& p, bool upward) {
    int widest = 0;
    for (size_t i = 0; i < input->m_values.size(); ++i) {
        const PlotDescriptorGUIControlValue& v = input->m_values[i];
        wxPoint at(int(toScreenX(v.m_position.x, p.m_plotRect, p.m_offset.x, p.m_scale.x)),
                   int(toScreenY(v.m_position.y, p.m_plotRect, p.m_offset.y, p.m_scale.y, upward)));
        const wxString text(valueText(v, units));
        int w = 0, h = 0;
        // Without a measuring function the size stays 0 by 0.
        if (measure) measure(text, w, h);
        // Centres the text on the data point, with its top edge at the point's height. render()
        // adds the half width back to find the point again.
        at.x -= w / 2;
        p.m_valuePositions[i] = at;
        p.m_valueSizes[i] = wxSize(w, h);
        p.m_valueTexts[i] = text;
        // The new width is included before the test, so that the search range covers this label as
        // well.
        widest = std::max(widest, w);
        p.m_valueVisible[i] = checkValueVisibility(at, wxSize(w, h), widest, occupancy);
    }
}

// Computes the complete pixel layout once: a structure already marked done is left as it is, so
// new input or a new size needs a fresh one. The steps depend on each other: the rectangles and
// the data range come first, then the points and labels placed with them. The scale enlarges the
// area's size and the font height, but not its origin.
void PlotDescriptorGUIControl::precompute(const plot_input_ptr_t& input, units_ptr_t units, const wxRect& r,
                                          measure_t measure, bool upward,
                                          PlotDescriptorGUIControlPrecomputation& p, double scale) {
    if (p.m_done || !input) return;
    p.m_windowRect = wxRect(r.x, r.y, int(r.width * scale), int(r.height * scale));
    computeRects(input, p.m_windowRect, p.m_plotRect, p.m_legendRect, upward, scale);
    const int fh = int(input->m_fontHeight * scale);
    p.m_titleY = upward ? p.m_windowRect.y + p.m_windowRect.height : p.m_windowRect.y + fh / 3;
    computeOffsetAndScale(input, p.m_offset, p.m_scale);
    const size_t n = input->m_values.size();
    p.m_valuePositions.assign(n, wxPoint());
    p.m_valueSizes.assign(n, wxSize());
    p.m_valueTexts.assign(n, wxString());
    p.m_valueVisible.assign(n, true);
    computeCurvePoints(input, p.m_plotRect, p.m_offset, p.m_scale, upward, p.m_curvePoints);
    // One occupancy serves the value labels and the axis labels. The values are placed first, so
    // they win where the two collide.
    occupancy_t occupancy;
    computeValues(input, units, occupancy, measure, p, upward);

    const size_t m = input->m_axisLegends.size();
    // Each axis legend owns two neighbouring entries, 2 * i and 2 * i + 1, for the two ends of its
    // line.
    p.m_axisLegendLines.assign(2 * m, wxPoint());
    p.m_axisLegendColors.assign(2 * m, kt::math::vec4<float>());
    p.m_axisLegendLabelY.assign(m, 0);
    // Labels count as hidden until they are placed, so each continue in the loop below drops the
    // label but keeps what was already stored for the line.
    p.m_axisLegendLabelVisible.assign(m, false);
    int widest = 0;
    const wxRect& plot = p.m_plotRect;
    for (size_t i = 0; i < m; ++i) {
        const PlotDescriptorGUIControlAxisLegend& a = input->m_axisLegends[i];
        p.m_axisLegendColors[2 * i] = p.m_axisLegendColors[2 * i + 1] = a.m_color;
        wxPoint topLeft;
        int w = 0, h = 0;
        // Axis 1 marks a y value with a horizontal line, axis 0 an x value with a vertical one. A
        // label is considered only if its line lies inside the plot.
        if (a.m_axis == 1) {
            const int Y = int(toScreenY(a.m_axisValue, plot, p.m_offset.y, p.m_scale.y, upward));
            p.m_axisLegendLines[2 * i] = wxPoint(plot.x + 1, Y);
            p.m_axisLegendLines[2 * i + 1] = wxPoint(plot.x + plot.width - 1, Y);
            if (Y < plot.y || Y > plot.y + plot.height) continue;
            if (measure) measure(wxString(a.getValue(units)), w, h);
            p.m_axisLegendLabelY[i] = Y;
            topLeft = wxPoint(plot.x, Y);
        } else if (a.m_axis == 0) {
            const int X = int(plot.width * (p.m_scale.x * (p.m_offset.x + a.m_axisValue)) + plot.x);
            p.m_axisLegendLines[2 * i] = wxPoint(X, plot.y);
            p.m_axisLegendLines[2 * i + 1] = wxPoint(X, plot.y + plot.height);
            if (X < plot.x || X > plot.x + plot.width) continue;
            if (measure) measure(wxString(a.getValue(units)), w, h);
            // Labels of vertical lines alternate between bottom and top so that neighbours crowd
            // each other less. In a plot 200 high starting at y = 30, a text 12 high goes to 217
            // for an even index and to 30 for an odd one.
            int labelY = i % 2 == 0 ? plot.y + plot.height - h - 1 : plot.y;
            if (upward) labelY += h;
            p.m_axisLegendLabelY[i] = labelY;
            // A label that would run over the right edge of the plot stays hidden; its line is
            // still drawn.
            if (X + w >= plot.x + plot.width - 1) continue;
            topLeft = wxPoint(X, labelY);
        } else {
            continue;
        }
        widest = std::max(widest, w);
        p.m_axisLegendLabelVisible[i] = checkValueVisibility(topLeft, wxSize(w, h), widest, occupancy);
    }

    const PlotDescriptorGUIControlImage& image = input->m_backgroundImage;
    if (image.isOk() && plot.width > 0 && plot.height > 0) {
        wxImage picture(image.m_width, image.m_height);
        unsigned char* data = picture.GetData();
        // Each pixel holds red in its lowest byte, then green, then blue, while wxImage wants
        // three separate bytes. The loop runs over the source pixels, so there must be no more of
        // them than width times height.
        for (size_t k = 0; k < image.m_bitmap.size(); ++k) {
            data[3 * k] = image.m_bitmap[k] & 255;
            data[3 * k + 1] = (image.m_bitmap[k] >> 8) & 255;
            data[3 * k + 2] = (image.m_bitmap[k] >> 16) & 255;
        }
        // Fill type 1 stretches the picture over the plot and ignores its proportions; type 0
        // keeps them and fits it inside. Any other type leaves the picture at its own size.
        if (image.m_fillType == 1) {
            picture.Rescale(plot.width, plot.height, wxIMAGE_QUALITY_HIGH);
        } else if (image.m_fillType == 0) {
            // Tries the full plot width first. A 200 by 100 picture in a 400 by 300 plot becomes
            // 400 by 200; in a 400 by 150 plot the height of 200 would not fit, so the height
            // decides and it becomes 300 by 150.
            const double k = double(plot.width) / image.m_width;
            if (plot.height + 1 > image.m_height * k)
                picture.Rescale(plot.width, std::max(1, int(image.m_height * k)), wxIMAGE_QUALITY_HIGH);
            else
                picture.Rescale(std::max(1, int(image.m_width * (double(plot.height) / image.m_height))),
                                plot.height, wxIMAGE_QUALITY_HIGH);
        }
        p.m_backgroundBitmap = wxBitmap(picture, -1, 1.0);
    }
    p.m_done = true;
}

// Draws the whole plot into a window or a bitmap. If out is given, it receives the layout used,
// which OnPaint() needs for the mouse; it stays untouched when the function returns early.
void PlotDescriptorGUIControl::render(wxDC* dc, const wxRect& r, const plot_input_ptr_t& input,
                                      units_ptr_t units,
                                      boost::shared_ptr<PlotDescriptorGUIControlPrecomputation> out) {
    // An empty rectangle has nothing to show.
    if (!dc || !input || r.width <= 0 || r.height <= 0) return;
    dc->SetBrush(*wxWHITE_BRUSH);
    dc->DrawRectangle(r);
    // The font has to be set before the layout is computed, because the measuring function takes
    // text sizes from this same device context.
    dc->SetFont(
        wxFont(input->m_fontHeight, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false));
    PlotDescriptorGUIControlPrecomputation p;
    precompute(
        input, units, r, [dc](const wxString& text, int& w, int& h) { getTextExtent(dc, text, w, h); }, false,
        p, 1.0);
    if (out) *out = p;
    dc->SetPen(*wxBLACK_PEN);
    dc->SetBrush(*wxTRANSPARENT_BRUSH);
    dc->DrawRectangle(p.m_windowRect);
    const wxRect& plot = p.m_plotRect;
    if (p.m_backgroundBitmap.IsOk())
        dc->DrawBitmap(p.m_backgroundBitmap, plot.x + (plot.width - p.m_backgroundBitmap.GetWidth()) / 2,
                       plot.y + (plot.height - p.m_backgroundBitmap.GetHeight()) / 2, false);
    if (!input->m_title.empty()) {
        int w = 0, h = 0;
        getTextExtent(dc, wxString(input->m_title), w, h);
        dc->DrawText(wxString(input->m_title), p.m_windowRect.x + p.m_windowRect.width / 2 - w / 2,
                     p.m_titleY);
    }
    // Axis lines may lie outside the data range and are cut off here. The two extra pixels keep
    // lines that run exactly along the plot's edge visible.
    dc->SetClippingRegion(plot.x - 2, plot.y - 2, plot.width + 4, plot.height + 4);
    for (size_t i = 0; i < input->m_axisLegends.size(); ++i) {
        const wxColour colour = toColour(input->m_axisLegends[i].m_color);
        dc->SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
        dc->SetTextForeground(colour);
        dc->DrawLine(p.m_axisLegendLines[2 * i], p.m_axisLegendLines[2 * i + 1]);
        if (p.m_axisLegendLabelVisible[i])
            dc->DrawText(wxString(input->m_axisLegends[i].getValue(units)), p.m_axisLegendLines[2 * i].x,
                         p.m_axisLegendLabelY[i]);
    }
    dc->SetTextForeground(*wxBLACK);
    dc->SetPen(*wxBLACK_PEN);
    // The zero lines appear only where zero lies within the plot. For y from -5 to 15 in a plot
    // 200 high starting at 30, the offset is 5 and the scale 0.05, so the line is at 230 - 50 =
    // 180.
    const int y0 = int(plot.y + plot.height - (0 + p.m_offset.y) * p.m_scale.y * plot.height);
    if (plot.y - 1 <= y0 && y0 <= plot.y + plot.height) dc->DrawLine(plot.x, y0, plot.x + plot.width, y0);
    const int x0 = int((0 + p.m_offset.x) * p.m_scale.x * plot.width + plot.x);
    if (plot.x - 1 <= x0 && x0 <= plot.x + plot.width) dc->DrawLine(x0, plot.y, x0, plot.y + plot.height);
    for (size_t c = 0; c < input->m_curves.size(); ++c) {
        if (p.m_curvePoints[c].empty()) continue;
        dc->SetPen(wxPen(toColour(input->m_curves[c].m_color), 1, wxPENSTYLE_SOLID));
        dc->DrawLines(int(p.m_curvePoints[c].size()), p.m_curvePoints[c].data());
    }
    // Value labels may reach beyond the plot and the legend lies below it, so clipping must end
    // before they are drawn.
    dc->DestroyClippingRegion();
    for (size_t i = 0; i < input->m_values.size(); ++i) {
        const wxColour colour = toColour(input->m_values[i].m_color);
        dc->SetBrush(wxBrush(colour));
        dc->SetPen(wxPen(colour));
        // The marker grows with the picture: 3 pixels at a height of 300, 6 in an export twice
        // that size. It is drawn even when the label is hidden.
        const int side = std::max(1, r.height / 100);
        const wxPoint& at = p.m_valuePositions[i];
        dc->DrawRectangle(at.x + p.m_valueSizes[i].x / 2 - 1, at.y - 1, side, side);
        if (p.m_valueVisible[i]) dc->DrawText(p.m_valueTexts[i], at);
    }
    dc->SetPen(*wxBLACK_PEN);
    const int h = input->m_fontHeight;
    // The first row and the row spacing use the same 3 * (h / 2) as the legend height in
    // computeRects(), which reserves two rows more than there are entries. Changing one means
    // changing the other.
    int y = p.m_legendRect.y + 3 * (h / 2);
    for (const auto& legend : input->m_legends) {
        dc->SetBrush(wxBrush(toColour(legend.m_color)));
        dc->DrawRectangle(p.m_legendRect.x + h, y, h, h);
        dc->DrawText(wxString(legend.m_text), p.m_legendRect.x + 3 * h, y - h / 3);
        y += 3 * (h / 2);
    }
}

wxString PlotDescriptorGUIControl::hoverText(size_t i) const {
    return hoverText(m_input, m_units, m_hoverValues[i].y);
}

// The number is converted only if there is both a units manager and a unit. Without a manager it
// is shown as stored, followed by the unit's stored name.
wxString PlotDescriptorGUIControl::hoverText(const plot_input_ptr_t& input, const units_ptr_t& units,
                                             float y) {
    const std::wstring& unit = input->m_unit;
    const float shown = units && !unit.empty() ? units->get<float>(y, unit) : y;
    std::wstring text = formatNumber(input->m_sampleFormat, shown);
    if (!unit.empty()) text += units ? units->getCurrentUnit(unit) : unit;
    return wxString(text);
}

// Used for drawing and for the click test, so both agree on the place. In a 600 by 300 client area
// at the origin the arrow reaches 10 pixels from its centre at (584, 15).
void PlotDescriptorGUIControl::getExpandArrowInfo(const wxRect& rect, int& size, int& cx, int& cy) {
    size = std::max(3, std::min(rect.width, rect.height) / 30);
    cx = rect.x + rect.width - 3 * (size / 2) - 1;
    cy = rect.y + 3 * (size / 2);
}

// Text can be measured only with a device context. Painting passes one and the size is remembered;
// the click handler passes null and gets the size from the last painting.
void PlotDescriptorGUIControl::getExportButtonInfo(wxDC* dc, wxString& label, wxPoint& spacing,
                                                   wxSize& textSize, int& border) const {
    label = wxGetTranslation("Export");
    if (dc) {
        wxCoord w = 0, h = 0;
        dc->GetTextExtent(label, &w, &h);
        m_exportTextSize = wxSize(w, h);
    }
    textSize = m_exportTextSize;
    border = m_theme ? int(2 * m_theme->contentRescale()) : 2;
    spacing = wxPoint(2 * border, 2 * border);
}

void PlotDescriptorGUIControl::OnPaint(wxPaintEvent&) {
    // Drawing goes to an off-screen buffer that is copied to the window at the end, which avoids
    // flicker while the hover marks follow the mouse.
    wxBufferedPaintDC dc(this, wxBUFFER_CLIENT_AREA);
    const wxRect client(GetClientAreaOrigin(), GetClientSize());
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(client);
    const wxFont font = dc.GetFont();
    auto p = boost::make_shared<PlotDescriptorGUIControlPrecomputation>();
    if (m_input) render(&dc, client, m_input, m_units, p);
    // Without input these are the values of a fresh layout, so the mouse handler does not go on
    // working with a plot that is no longer shown.
    m_lastPlotRect = p->m_plotRect;
    m_lastOffset = p->m_offset;
    m_lastScale = p->m_scale;
    dc.SetBrush(*wxBLACK_BRUSH);
    for (size_t i = 0; i < m_hoverPoints.size() && m_input; ++i) {
        const int x = int(m_hoverPoints[i].x), y = int(m_hoverPoints[i].y);
        dc.DrawRectangle(x - 1, y - 1, 2, 2);
        const wxString text = hoverText(i);
        int w = 0, h = 0;
        getTextExtent(&dc, text, w, h);
        // Near the right edge the text is moved left until it ends inside the window.
        dc.DrawText(text, std::min(x, client.x + client.width - w - 1), y - 3 * (m_input->m_fontHeight / 2));
    }
    if (m_expandable) {
        int size, cx, cy;
        getExpandArrowInfo(client, size, cx, cy);
        const int third = size / 3;
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(cx - third, cy, cx - size, cy);
        dc.DrawLine(cx + third, cy, cx + size, cy);
        dc.DrawLine(cx, cy - third, cx, cy - size);
        dc.DrawLine(cx, cy + third, cx, cy + size);
        dc.DrawLine(cx - size, cy, cx - size + third, cy - third);
        dc.DrawLine(cx - size, cy, cx - size + third, cy + third);
        dc.DrawLine(cx + size, cy, cx + size - third, cy - third);
        dc.DrawLine(cx + size, cy, cx + size - third, cy + third);
        dc.DrawLine(cx, cy - size, cx - third, cy - size + third);
        dc.DrawLine(cx, cy - size, cx + third, cy - size + third);
        dc.DrawLine(cx, cy + size, cx - third, cy + size - third);
        dc.DrawLine(cx, cy + size, cx + third, cy + size - third);
        wxString label;
        wxPoint at;
        wxSize text;
        int m = 0;
        getExportButtonInfo(&dc, label, at, text, m);
        dc.SetBrush(*wxLIGHT_GREY_BRUSH);
        dc.DrawRectangle(at.x - m, at.y - m, text.x + 2 * m, text.y + 2 * m);
        dc.DrawText(label, at);
    }
    dc.SetFont(font);
}

// Finds the interpolated value of each curve at dataX and the matching pixel position. Between the
// points (0, 0) and (10, 20), dataX = 5 gives f = 0.5 and y = 10. The results are appended, so the
// caller clears both vectors first.
void PlotDescriptorGUIControl::sample(const plot_input_ptr_t& input, float pixelX, float dataX,
                                      const wxRect& plot, const kt::math::vec2<float>& offset,
                                      const kt::math::vec2<float>& scale,
                                      std::vector<kt::math::vec2<float>>& values,
                                      std::vector<kt::math::vec2<float>>& points, bool upward) {
    if (!input) return;
    const auto& maps = input->getPointsMaps();
    for (size_t c = 0; c < input->m_curves.size() && c < maps.size(); ++c) {
        const auto& map = maps[c];
        auto above = map.lower_bound(dataX);
        // There has to be a point on both sides to interpolate between. A cursor beyond either end
        // of the curve, or exactly on its first x, gives no result.
        if (above == map.end() || above == map.begin()) continue;
        auto below = std::prev(above);
        const auto& pts = input->m_curves[c].m_points;
        const kt::math::vec2<float> p1 = pts[size_t(above->second)], p0 = pts[size_t(below->second)];
        const float f = (dataX - p0.x) / (p1.x - p0.x);
        const float y = p1.y * f + p0.y * (1 - f);
        const float py =
            float(upward ? (offset.y + y) * double(scale.y) * plot.height + plot.y
                         : plot.y + plot.height - (offset.y + y) * double(scale.y) * plot.height);
        // A mark closer than 15 pixels in height to the last one kept is left out, as their texts
        // would overlap. Values and points are added together, so the same index belongs to both.
        if (points.empty() || std::fabs(py - points.back().y) >= 15) {
            values.push_back(kt::math::vec2<float>(p1.x * f + p0.x * (1 - f), y));
            points.push_back(kt::math::vec2<float>(pixelX, py));
        }
    }
}

void PlotDescriptorGUIControl::OnMouseMotion(wxMouseEvent& event) {
    event.Skip();
    m_hoverValues.clear();
    m_hoverPoints.clear();
    // The plot rectangle is empty until a plot has been painted, and a flat x range has scale 0;
    // either would make the division below fail.
    if (m_input && m_lastPlotRect.width > 0 && m_lastScale.x != 0) {
        const float x = float(event.GetX());
        // Inverts toScreenX(). With the plot at x = 10, 380 wide, scale 0.05 and offset -10, the
        // pixel 200 gives 190 / 19 + 10 = 20.
        const float dataX = (x - m_lastPlotRect.x) / (m_lastPlotRect.width * m_lastScale.x) - m_lastOffset.x;
        sample(m_input, x, dataX, m_lastPlotRect, m_lastOffset, m_lastScale, m_hoverValues, m_hoverPoints,
               false);
    }
    Refresh();
}

void PlotDescriptorGUIControl::OnMouseLeave(wxMouseEvent& event) {
    m_hoverValues.clear();
    m_hoverPoints.clear();
    Refresh();
    event.Skip();
}

bool PlotDescriptorGUIControl::saveToCSV(const wxString& path) const {
    if (!m_input) return false;
    const std::string text = plotToCSV(*m_input);
    // Binary mode writes the text byte for byte, without converting line ends.
    FILE* file = std::fopen(path.fn_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Buffered data may fail to reach the disk only at closing, so that result counts too.
    // fclose() stands first in the expression so that the file is closed even after a failed
    // write.
    return std::fclose(file) == 0 && written;
}

// Filter index 2 writes the data as CSV; otherwise the plot is drawn afresh at twice the control's
// size. The result tells the caller whether the file was written.
bool PlotDescriptorGUIControl::exportTo(const wxString& path, int filterIndex) {
    if (filterIndex == 2) return saveToCSV(path);
    const wxSize size = GetSize() * 2;
    if (size.x <= 0 || size.y <= 0) return false;
    wxBitmap bitmap(size);
    {
        // The device context lives only in this block, so the bitmap is released from it before
        // being converted to an image.
        wxMemoryDC dc(bitmap);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(0, 0, size.x, size.y);
        if (m_input) {
            const int fontHeight = m_input->m_fontHeight;
            // The doubled font keeps the text in proportion to the doubled area. The input object
            // is also used by the control on screen, so the old height is put back right after
            // drawing.
            m_input->m_fontHeight = 2 * fontHeight;
            render(&dc, wxRect(0, 0, size.x, size.y), m_input, m_units,
                   boost::shared_ptr<PlotDescriptorGUIControlPrecomputation>());
            m_input->m_fontHeight = fontHeight;
        }
    }
    const wxString extension = wxFileName(path).GetExt().Lower();
    // The extension of the path decides the image format, not the chosen filter; anything but jpg
    // or jpeg is written as PNG.
    const wxBitmapType type =
        extension == "jpg" || extension == "jpeg" ? wxBITMAP_TYPE_JPEG : wxBITMAP_TYPE_PNG;
    // Silences the library's own error messages while saving; exportChosen() reports a failure
    // from the returned value.
    wxLogNull quiet;
    return bitmap.ConvertToImage().SaveFile(path, type);
}

void PlotDescriptorGUIControl::OnMouseLeftDown(wxMouseEvent& event) {
    event.Skip();
    if (!m_expandable) return;
    const wxRect client(GetClientAreaOrigin(), GetClientSize());
    int size, cx, cy;
    getExpandArrowInfo(client, size, cx, cy);
    const wxPoint at = event.GetPosition();
    // The arrow is tested first, so a click on it opens the enlarged plot and never reaches the
    // export test.
    if (at.x >= cx - size && at.x <= cx + size && at.y >= cy - size && at.y <= cy + size) {
        PlotDescriptorGUIExpandedDlg dialog(this, m_input, m_units, wxID_ANY, wxGetTranslation("Plot"),
                                            wxDefaultPosition, wxDefaultSize,
                                            wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        if (m_theme) OrvGraphicLayout::resizeFontRelative(wxSize(70, 40), &dialog, 0);
        dialog.ShowModal();
        return;
    }
    wxString label;
    wxPoint pos;
    wxSize text;
    int m = 0;
    getExportButtonInfo(nullptr, label, pos, text, m);
    if (at.x < pos.x - m || at.x > pos.x + text.x + 2 * m || at.y < pos.y - m ||
        at.y > pos.y + text.y + 2 * m)
        return;
    // exportTo() relies on the order of these filters: CSV is the third entry and therefore index
    // 2.
    wxFileDialog dialog(this, "Select a file", wxEmptyString, wxEmptyString,
                        "png files (*.png)|*.png|jpeg files (*.jpeg)|*.jpg|csv files (*.csv)|*.csv",
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return;
    exportChosen(dialog.GetPath(), dialog.GetFilterIndex());
}

void PlotDescriptorGUIControl::exportChosen(const wxString& path, int filterIndex) {
    // A failed export is said, never passed over.
    if (!exportTo(path, filterIndex)) reportExportFailure(this, path);
}

PlotDescriptorGUIExpandedDlg::PlotDescriptorGUIExpandedDlg(wxWindow* parent, plot_input_ptr_t input,
                                                           units_ptr_t units, int id, const wxString& title,
                                                           const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_plot = new PlotDescriptorGUIControl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxBORDER_SIMPLE | wxFULL_REPAINT_ON_RESIZE, "Plot control");
    m_plot->m_units = units;
    m_plot->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    // The dialog shows the same input object as the control that opened it, not a copy.
    m_plot->setInput(input);
    sizer->Add(m_plot, 1, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    Layout();
    sizer->Fit(this);
}

PlotDescriptorGUIExpandedDlg::~PlotDescriptorGUIExpandedDlg() = default;

PlotDescriptorGUI::PlotDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                                     button_callback_t buttonCallback, units_ptr_t units, int alternative,
                                     bool)
    : ParamDescriptorGUI(descriptor, changeCallback, buttonCallback, units, alternative) {}

PlotDescriptorGUI::~PlotDescriptorGUI() = default;

void PlotDescriptorGUI::getTopLeftCorner(wxPoint& point) const {
    if (m_plot) point = m_plot->GetPosition();
}

void PlotDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer,
                                  const ParamDescriptorGUIStyle& style, int row, int column, bool) {
    wxSize size;
    getSize(m_descriptor, "size", size, getTheme());
    // A dimension still at -1 counts as not given and gets its default, 600 wide or 300 high,
    // independently of the other one.
    if (size.x == -1) size.x = 600;
    if (size.y == -1) size.y = 300;
    // The position is only provisional; the sizer places the control when the parent is laid out.
    m_plot =
        new PlotDescriptorGUIControl(parent, wxID_ANY, wxPoint(0, -100), size, 0, "PlotDescriptorGUIControl");
    m_plot->m_units = m_units;
    m_plot->m_theme = getTheme();
    m_plot->SetMinSize(size);
    m_plot->m_expandable = true;
    const wxGBSpan span = m_creator ? m_creator->getMaxSpan() : wxGBSpan(1, 4);
    addToGrid(sizer, m_plot, row, column, span, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, style.m_border);
    m_usedRows = span.GetRowspan();
    m_usedCols = span.GetColspan();
}

// The value is kept even before the control exists, but only an existing control gets an input
// built from it.
void PlotDescriptorGUI::set(const boost::any& value) {
    m_value = value;
    if (!m_plot) return;
    // A value whose "__seed__" equals that of the input on display is taken as the same plot, so
    // the input is not rebuilt and the hover marks survive. A producer that changes the data must
    // therefore change the seed. A value without a readable seed is rebuilt each time.
    if (m_plot->getInput())
        if (const auto* map = boost::any_cast<kt::parameter_map_t>(&m_value)) {
            double seed = 0;
            auto it = map->find("__seed__");
            if (it != map->end() && kt::get_param(it->second, seed, boost::integral_constant<bool, true>()) &&
                int(seed) == m_plot->getInput()->m_seed)
                return;
        }
    m_plot->setInput(boost::make_shared<PlotDescriptorGUIControlInput>(m_value));
    m_plot->Refresh();
}

} // namespace OrvaneWidgets
