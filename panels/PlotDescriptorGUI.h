#pragma once
// The plot control: draws a chart (curves, labelled values, legend entries, marks on the axes, a title and
// a background image) mapped onto its plot area, reads out the curves under the pointer, and, when
// expandable, opens a larger copy in a dialog or exports the chart as a PNG or JPEG image at twice its size
// or as CSV data. The "plot" descriptor control places one across the panel; a plot is display only.

#include "panels/ParamDescriptorGUI.h"
#include "panels/PlotInput.h"

#include <boost/function.hpp>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/window.h>

#include <map>

class wxDC;

namespace kt {
namespace rendering {
template <class Char> class OGLText;
}
} // namespace kt

namespace OrvaneWidgets {

struct PlotDescriptorGUIControlPrecomputation {
    int m_titleY = 0;
    std::vector<std::vector<wxPoint>> m_curvePoints;
    std::vector<wxPoint> m_valuePositions;
    std::vector<wxSize> m_valueSizes;
    std::vector<wxString> m_valueTexts;
    std::vector<bool> m_valueVisible;
    std::vector<wxPoint> m_axisLegendLines;
    std::vector<kt::math::vec4<float>> m_axisLegendColors;
    std::vector<int> m_axisLegendLabelY;
    std::vector<bool> m_axisLegendLabelVisible;
    kt::math::vec2<float> m_offset{};
    kt::math::vec2<float> m_scale{};
    wxRect m_plotRect;
    wxRect m_legendRect;
    wxRect m_windowRect;
    wxBitmap m_backgroundBitmap;
    bool m_done = false;
    // The background image as an OpenGL texture; copies of a record share it, and the last record that
    // holds it leaves the name in m_texturesToDelete, since no context need be current where it goes.
    boost::shared_ptr<const unsigned int> m_backgroundTexture;

    // With an OpenGL context current: deletes the waiting textures, then makes this record's texture name.
    void generateTextures();
    unsigned int backgroundBitmapTexture() const;
    static std::vector<unsigned int> m_texturesToDelete;
};

typedef boost::shared_ptr<PlotDescriptorGUIControlInput> plot_input_ptr_t;
typedef boost::function<void(const wxString&, int&, int&)> measure_t;
typedef boost::shared_ptr<kt::rendering::OGLText<wchar_t>> gl_font_ptr_t;
// Left x of a placed label -> (its y -> its width).
typedef std::map<int, std::map<int, int>> occupancy_t;

class PlotDescriptorGUIControl : public wxWindow {
public:
    PlotDescriptorGUIControl(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                             const wxString& name);
    ~PlotDescriptorGUIControl() override;

    void setInput(plot_input_ptr_t input);
    const plot_input_ptr_t& getInput() const { return m_input; }

    static void render(wxDC* dc, const wxRect& rect, const plot_input_ptr_t& input, units_ptr_t units,
                       boost::shared_ptr<PlotDescriptorGUIControlPrecomputation> out);
    static void precompute(const plot_input_ptr_t& input, units_ptr_t units, const wxRect& rect,
                           measure_t measure, bool upward, PlotDescriptorGUIControlPrecomputation& p,
                           double scale);
    static void getTextExtent(wxDC* dc, const wxString& text, int& width, int& height);
    // The chart through OpenGL into the current context, whose projection maps one unit to a pixel with y
    // growing upwards; cursor is the data x at which the curves are read out.
    static void renderGL(const wxRect& rect, const plot_input_ptr_t& input, units_ptr_t units,
                         gl_font_ptr_t font, double cursor,
                         boost::shared_ptr<PlotDescriptorGUIControlPrecomputation> precomputation,
                         double scale);
    // The text's extent in the texture font, drawn at the given size (pixels per font size).
    static void getTextExtentGL(const gl_font_ptr_t& font, const wxString& text, int& width, int& height,
                                double scale);
    static double toScreenX(double x, const wxRect& r, double offset, double scale);
    static double toScreenY(double y, const wxRect& r, double offset, double scale, bool upward);

    static void computeRects(const plot_input_ptr_t& input, const wxRect& rect, wxRect& plot, wxRect& legend,
                             bool upward, double scale);
    static void computeOffsetAndScale(const plot_input_ptr_t& input, kt::math::vec2<float>& offset,
                                      kt::math::vec2<float>& scale);
    static void computeCurvePoints(const plot_input_ptr_t& input, const wxRect& plot,
                                   const kt::math::vec2<float>& offset, const kt::math::vec2<float>& scale,
                                   bool upward, std::vector<std::vector<wxPoint>>& out);
    static void computeValues(const plot_input_ptr_t& input, units_ptr_t units, occupancy_t& occupancy,
                              const measure_t& measure, PlotDescriptorGUIControlPrecomputation& p,
                              bool upward);
    static bool checkValueVisibility(const wxPoint& position, const wxSize& size, int widest,
                                     occupancy_t& occupancy);
    static void sample(const plot_input_ptr_t& input, float pixelX, float dataX, const wxRect& plot,
                       const kt::math::vec2<float>& offset, const kt::math::vec2<float>& scale,
                       std::vector<kt::math::vec2<float>>& values, std::vector<kt::math::vec2<float>>& points,
                       bool upward);
    static void getExpandArrowInfo(const wxRect& rect, int& size, int& cx, int& cy);
    void getExportButtonInfo(wxDC* dc, wxString& label, wxPoint& spacing, wxSize& textSize,
                             int& border) const;

    // Writes the chart's data as CSV; false (and nothing left half-written) when the file cannot be written.
    bool saveToCSV(const wxString& path) const;
    // The export the Export button runs after its file dialog: CSV for filter 2, else an image at twice the
    // control's size in the path's format. False when nothing could be written.
    bool exportTo(const wxString& path, int filterIndex);
    // exportTo, and a message to the user when it fails.
    void exportChosen(const wxString& path, int filterIndex);

    void OnPaint(wxPaintEvent& event);
    void OnMouseLeftDown(wxMouseEvent& event);
    void OnMouseMotion(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);

    plot_input_ptr_t m_input;
    units_ptr_t m_units;
    theme_ptr_t m_theme;
    std::vector<kt::math::vec2<float>> m_hoverValues;
    std::vector<kt::math::vec2<float>> m_hoverPoints;
    wxRect m_lastPlotRect;
    kt::math::vec2<float> m_lastOffset{};
    kt::math::vec2<float> m_lastScale{};
    bool m_expandable = false;
    mutable wxSize m_exportTextSize;

    // The hover read-out of sample i: the value in the current unit set and the display unit.
    wxString hoverText(size_t i) const;
    static wxString hoverText(const plot_input_ptr_t& input, const units_ptr_t& units, float y);
};

class PlotDescriptorGUIExpandedDlg : public wxDialog {
public:
    PlotDescriptorGUIExpandedDlg(wxWindow* parent, plot_input_ptr_t input, units_ptr_t units, int id,
                                 const wxString& title, const wxPoint& pos, const wxSize& size, long style);
    ~PlotDescriptorGUIExpandedDlg() override;

    PlotDescriptorGUIControl* m_plot = nullptr;
};

class PlotDescriptorGUI : public ParamDescriptorGUI {
public:
    PlotDescriptorGUI(const kt::parameter_map_t& descriptor, change_callback_t changeCallback,
                      button_callback_t buttonCallback, units_ptr_t units, int alternative, bool);
    ~PlotDescriptorGUI() override;

    void checkValue(boost::any&) const override {}
    void set(const boost::any& value) override;
    void getTopLeftCorner(wxPoint& point) const override;
    void createGUI(wxWindow* parent, wxGridBagSizer* sizer, const ParamDescriptorGUIStyle& style, int row,
                   int column, bool delayed) override;
    // A plot is display only: nothing to report.
    void changed() override {}

    PlotDescriptorGUIControl* m_plot = nullptr;
};

} // namespace OrvaneWidgets
