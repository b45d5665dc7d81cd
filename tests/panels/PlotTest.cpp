// The plot: the parsed chart, the layout arithmetic, a known chart drawn and read out under the pointer,
// and the exports (image at twice the size, CSV pinned by a fixture, failures reported).
#include "panels/OGLText.h"
#include "panels/OrvParamsPanel.h"
#include "panels/PlotDescriptorGUI.h"

#include "PanelTesting.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <GL/gl.h>

#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/glcanvas.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <climits>
#include <fstream>
#include <memory>
#include <sstream>

using namespace OrvaneWidgets;

namespace {

// Feeds one small chart through the plot code in four stages: parsing a boost::any value, layout
// functions called with fixed rectangles, a live panel driven by simulated mouse events, and
// OpenGL drawing compared with device-context drawing. The chart built by chart() is the shared
// input of the last three, so its points, colours, greys and seed are numbers that the assertions
// rely on. The panel tests reach the control through PlotFixture, which shows a single plot
// descriptor. The OpenGL tests need the current context that PlotGL sets up first, and they read
// the picture back from it.
typedef std::vector<boost::any> list_t;

// Both coordinates are stored as float, even when written as pair(0, 1). A bare list_t{1, 2} holds
// integers instead, a difference the parsing test depends on.
boost::any pair(float x, float y) {
    return list_t{x, y};
}

// The points go in unchecked, so a test can mix proper pairs with entries of the wrong length or
// type.
kt::parameter_map_t curve(std::vector<boost::any> points, const char* colour) {
    return kt::parameter_map_t{{"points", list_t(points.begin(), points.end())},
                               {"color", std::string(colour)}};
}

// Two curves, A rising and B flat, with legends whose first name holds a quote and a comma.
kt::parameter_map_t chart() {
    kt::parameter_map_t value;
    value["title"] = std::wstring(L"Response");
    // Between x 0 and 1, A is 1 + x and B is 0.25 * x; the hover test uses these two formulas.
    // Changing a point here means changing them there too.
    value["curves"] = list_t{curve({pair(0, 1), pair(1, 2), pair(2, 3.5f)}, "red"),
                             curve({pair(0, 0), pair(1, 0.25f)}, "blue")};
    value["legends"] = list_t{
        kt::parameter_map_t{{"value", std::wstring(L"Curve \"A\", left")}, {"color", std::string("red")}},
        kt::parameter_map_t{{"value", std::wstring(L"B")}, {"color", std::string("blue")}}};
    // Each of the four cells has equal red, green and blue. The OpenGL test finds the background
    // by that property and by the range 0xc0 to 0xf8, which takes in the three darker cells and
    // leaves out white.
    kt::parameter_map_t image{{"width", 2},
                              {"height", 2},
                              {"bitmap", std::vector<unsigned int>{0xffffff, 0xeeeeee, 0xdddddd, 0xcccccc}},
                              {"values", std::vector<float>{1, 2, 3, 4}}};
    value["background_image"] = image;
    // The reparsing test compares a second chart carrying this same seed with one where only the
    // seed differs.
    value["__seed__"] = 7;
    return value;
}

// Binary mode keeps the line endings as they are on disk, so the comparison is byte for byte. A
// file that cannot be opened reads as an empty string, which is why the caller asserts first that
// the export succeeded.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PlotInput, ParsesWhatItCanAndKeepsDefaultsOtherwise) {
    // An empty value is accepted and leaves the defaults in place, among them the sample format
    // that the hover text is later checked against.
    const PlotDescriptorGUIControlInput empty{boost::any()};
    EXPECT_EQ(empty.m_fontHeight, 16);
    EXPECT_EQ(empty.m_sampleFormat, L"%.4g ");
    EXPECT_TRUE(empty.m_curves.empty());

    kt::parameter_map_t value;
    // Of the four entries only the one-element list is dropped. The integer pair still counts as a
    // point, so it lands at index 2, but its coordinates stay 0.
    value["curves"] =
        list_t{curve({pair(1, 2), list_t{1.0f}, pair(3, 4), list_t{1, 2}}, "Red"), boost::any(5)};
    const PlotDescriptorGUIControlInput parsed{boost::any(value)};
    ASSERT_EQ(parsed.m_curves.size(), 2u) << "an element that is no map still gives a curve";
    ASSERT_EQ(parsed.m_curves[0].m_points.size(), 3u) << "only pairs are points";
    EXPECT_EQ(parsed.m_curves[0].m_points[2].x, 0.0f) << "integers are no coordinates";
    EXPECT_EQ(parsed.m_curves[0].m_color.x, 0.0f) << "colour names are case-sensitive";
    EXPECT_TRUE(parsed.m_curves[1].m_points.empty());

    // Alpha starts at 0.25 so that a three-component list, which carries no alpha, can be seen to
    // leave it alone. The components here are doubles.
    kt::math::vec4<float> colour(0, 0, 0, 0.25f);
    EXPECT_TRUE(PlotDescriptorGUIControlCurve::toColor(list_t{1.0, 0.5, 0.0}, colour));
    EXPECT_TRUE(colour.x == 1 && colour.y == 0.5f && colour.z == 0 && colour.w == 0.25f) << "alpha kept";

    // Both points sit at x 0, and a map keyed by x has room for only one of them.
    kt::parameter_map_t same;
    same["curves"] = list_t{curve({pair(0, 1), pair(0, 2)}, "red")};
    const PlotDescriptorGUIControlInput twice{boost::any(same)};
    EXPECT_EQ(twice.getPointsMaps()[0].at(0.0f), 1) << "the later point wins";
}

TEST(PlotLayout, RectanglesArrowsLabelsAndSamples) {
    auto input = boost::make_shared<PlotDescriptorGUIControlInput>(boost::any(chart()));
    wxRect plot, legend;
    // The legend strip takes the full width from y 103 to 198. The plot lies above it in rows 42
    // to 93 and keeps 10 pixels free on either side: 10 + 380 + 10 = 400.
    PlotDescriptorGUIControl::computeRects(input, wxRect(0, 0, 400, 200), plot, legend, false, 1.0);
    EXPECT_EQ(legend, wxRect(0, 103, 400, 96));
    EXPECT_EQ(plot, wxRect(10, 42, 380, 52));

    int size, cx, cy;
    // The arrow sits by the top right corner and shrinks with a small rectangle. In both cases its
    // centre is one pixel further from the right edge than from the top: 600 - 584 = 16 against
    // 15, and 60 - 56 = 4 against 3.
    PlotDescriptorGUIControl::getExpandArrowInfo(wxRect(0, 0, 600, 300), size, cx, cy);
    EXPECT_EQ(std::make_tuple(size, cx, cy), std::make_tuple(10, 584, 15));
    PlotDescriptorGUIControl::getExpandArrowInfo(wxRect(0, 0, 60, 60), size, cx, cy);
    EXPECT_EQ(std::make_tuple(size, cx, cy), std::make_tuple(3, 56, 3));

    // The occupancy carries accepted labels from call to call, so the order matters. The second
    // label is shifted by only 20 and 5 pixels from the first, less than its 40 by 12 size, and is
    // refused. The third is 20 pixels lower, clear of the 12-pixel height.
    occupancy_t occupancy;
    EXPECT_TRUE(
        PlotDescriptorGUIControl::checkValueVisibility(wxPoint(10, 50), wxSize(40, 12), 40, occupancy));
    EXPECT_FALSE(
        PlotDescriptorGUIControl::checkValueVisibility(wxPoint(30, 55), wxSize(40, 12), 40, occupancy));
    EXPECT_TRUE(
        PlotDescriptorGUIControl::checkValueVisibility(wxPoint(30, 70), wxSize(40, 12), 40, occupancy));

    kt::parameter_map_t line;
    line["curves"] = list_t{curve({pair(0, 0), pair(10, 10)}, "red")};
    auto diagonal = boost::make_shared<PlotDescriptorGUIControlInput>(boost::any(line));
    const wxRect area(0, 0, 100, 100);
    // Ten data units fill the 100 pixels, so data x 5 lies at (5 + 0) * 0.1 * 100 = 50 pixels.
    const kt::math::vec2<float> offset(0, 0), scale(0.1f, 0.1f);
    struct Case {
        float dataX;
        bool sampled;
        float y;
    };
    // Halfway along, the value is interpolated to 5. The ends are treated differently: the last
    // point at 10 gives a sample, the first at 0 gives none, and 10.5 is past the curve.
    for (const Case& c : {Case{5, true, 5}, Case{0, false, 0}, Case{10.5f, false, 0}, Case{10, true, 10}}) {
        std::vector<kt::math::vec2<float>> values, points;
        PlotDescriptorGUIControl::sample(diagonal, 0, c.dataX, area, offset, scale, values, points, false);
        // This has to be an ASSERT, because values[0] is read below whenever a sample is expected.
        ASSERT_EQ(values.size(), c.sampled ? 1u : 0u) << c.dataX;
        if (c.sampled) {
            EXPECT_FLOAT_EQ(values[0].y, c.y) << c.dataX;
        }
    }
}

// Runs each test on a panel with one plot, whose bind name is also the key of its value and of its
// control in the panel. The control pointer is borrowed from the panel's own holder, so it must
// not be deleted here or used after the panel is gone.
struct PlotFixture : PanelFrameFixture {
    PlotFixture() : PanelFrameFixture(wxSize(640, 360), "plot") {}
    PlotDescriptorGUI* control = nullptr;

    void SetUp() override {
        kt::parameter_map_t d;
        d["name"] = std::wstring(L"Response");
        d["bind"] = std::string("response");
        d["type"] = std::string("plot");
        d["size"] = wxSize(400, 240);
        showPanel({d}, kt::parameter_map_t{{"response", chart()}});
        // The cast gives null if the panel built another kind of control for this type, which the
        // drawing test checks before anything else.
        control = dynamic_cast<PlotDescriptorGUI*>(panel->getControls().at("response").get());
    }
    std::string tempPath(const char* name) const {
        return (wxFileName::GetTempDir() + "/" + name).utf8_string();
    }
};

TEST_F(PlotFixture, DrawsTheChartAndReadsOutTheCurvesUnderThePointer) {
    ASSERT_NE(control, nullptr);
    PlotDescriptorGUIControl* plot = control->m_plot;
    ASSERT_TRUE(plot->getInput());
    EXPECT_EQ(plot->GetMinSize(), wxSize(400, 240));
    const wxImage shot = guitest::grab(plot);
    guitest::capture(frame.get(), "plot_panel");
    EXPECT_GT(guitest::countPixels(shot, wxColour(255, 0, 0)), 100) << "curve A drawn in red";
    EXPECT_GT(guitest::countPixels(shot, wxColour(0, 0, 255)), 100)
        << "curve B and its legend square in blue";

    // The pointer over data x 0.5: A reads 1.5, B reads 0.125 (more than 15 pixels apart, both shown).
    const wxRect area = plot->m_lastPlotRect;
    // The curves span x 0 to 2, so 0.5 is a quarter of the way across the plot. The cast cuts the
    // position down to a whole pixel.
    const int x = area.x + int(0.5f / 2.0f * area.width);
    guitest::mouseMove(plot, wxPoint(x, area.y + area.height / 2));
    guitest::pump();
    ASSERT_EQ(plot->m_hoverValues.size(), 2u);
    // Turns the pixel back into data x, since the cut moves the pointer off 0.5 by more than the
    // tolerance allows. With a width of 390, scale 0.5 and offset 0, pixel 97 means x 0.4974, so A
    // reads 1.4974 and not 1.5.
    const float dataX = (x - area.x) / (area.width * plot->m_lastScale.x) - plot->m_lastOffset.x;
    EXPECT_NEAR(plot->m_hoverValues[0].y, 1 + dataX, 1e-4);
    EXPECT_NEAR(plot->m_hoverValues[1].y, 0.25f * dataX, 1e-4);
    EXPECT_EQ(plot->hoverText(0), wxString::Format("%.4g ", double(plot->m_hoverValues[0].y)));
    guitest::capture(frame.get(), "plot_hover");
    EXPECT_EQ(reports, 0) << "a plot is display only";
}

TEST_F(PlotFixture, ExportsAnImageAtTwiceItsSizeAndTheDataAsCsv) {
    PlotDescriptorGUIControl* plot = control->m_plot;
    const std::string png = tempPath("plot-export.png");
    // The second argument is the index of the chosen file filter, in the order of the dialog's
    // wildcard: 0 is PNG, 1 JPEG and 2 CSV.
    ASSERT_TRUE(plot->exportTo(wxString::FromUTF8(png), 0));
    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(image.GetSize(), plot->GetSize() * 2);
    // The input belongs to the plot on the screen as well, so a height left at the export's scale
    // would show there.
    EXPECT_EQ(plot->getInput()->m_fontHeight, 16) << "the font height is back";
    image.SaveFile(wxString::FromUTF8(guitest::artefactPath("plot_export")), wxBITMAP_TYPE_PNG);

    const std::string csv = tempPath("plot-export.png.csv");
    ASSERT_TRUE(plot->exportTo(wxString::FromUTF8(csv), 2)) << "the CSV filter writes CSV whatever the name";
    EXPECT_EQ(readFile(csv), readFile(LIMNEX_TEST_DATA "/plot.csv"));
    std::remove(png.c_str());
    std::remove(csv.c_str());
}

TEST_F(PlotFixture, ExportButtonAsksForAFileAndAFailedExportIsReported) {
    PlotDescriptorGUIControl* plot = control->m_plot;
    guitest::DialogAnswers answers;
    std::string wildcard;
    // Notes the filters offered and then cancels, so the click itself writes no file.
    answers.answer([&](wxDialog* dialog) {
        if (auto* files = dynamic_cast<wxFileDialog*>(dialog)) wildcard = files->GetWildcard().utf8_string();
        return int(wxID_CANCEL);
    });
    wxString label;
    wxPoint at;
    wxSize text;
    int margin = 0;
    plot->getExportButtonInfo(nullptr, label, at, text, margin);
    ASSERT_GT(text.x, 0) << "measured at the last paint";
    guitest::click(plot, at + wxPoint(text.x / 2, text.y + margin));
    EXPECT_EQ(wildcard, "png files (*.png)|*.png|jpeg files (*.jpeg)|*.jpg|csv files (*.csv)|*.csv");

    // A file inside a regular file's "folder" cannot be written.
    const std::string blocker = tempPath("plot-blocker");
    // The temporary stream is closed at the end of this statement, so the file exists before the
    // exports try to use it as a folder.
    std::ofstream(blocker) << "x";
    answers.answer(wxID_OK);
    // One failure goes through the CSV branch and one through the image branch, as each must
    // report its own.
    plot->exportChosen(wxString::FromUTF8(blocker + "/plot.csv"), 2);
    plot->exportChosen(wxString::FromUTF8(blocker + "/plot.png"), 0);
    EXPECT_EQ(answers.titles().size(), 3u) << "the file dialog, then one message per failed export";
    std::remove(blocker.c_str());
}

TEST_F(PlotFixture, TheExpandedDialogIsCountedWhileOpen) {
    PlotDescriptorGUIControl* plot = control->m_plot;
    int size = 0, cx = 0, cy = 0;
    PlotDescriptorGUIControl::getExpandArrowInfo(wxRect(plot->GetClientAreaOrigin(), plot->GetClientSize()),
                                                 size, cx, cy);
    // The click opens the dialog and returns only once it has ended; countDialog cancels it from a
    // timer that fires inside the dialog's loop.
    const CountedDialog seen = countDialog([&] { guitest::click(plot, wxPoint(cx, cy)); });
    EXPECT_EQ(seen.countWhileUp, 1);
    EXPECT_EQ(seen.whileUp, std::vector<bool>{false});
    // The host is disabled once when the dialog opens and enabled once when it closes. The outer
    // parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(seen.after, (std::vector<bool>{false, true}));
}

TEST_F(PlotFixture, AValueWithTheSameSeedIsNotParsedAgain) {
    // Holding this pointer keeps the first input alive, so a newly parsed one cannot turn up at
    // the same address and look unchanged.
    const plot_input_ptr_t first = control->m_plot->getInput();
    control->set(chart());
    EXPECT_EQ(control->m_plot->getInput(), first);
    kt::parameter_map_t changed = chart();
    // Everything but the seed is equal to the first chart, so the new parse can only come from the
    // seed.
    changed["__seed__"] = 8;
    control->set(changed);
    EXPECT_NE(control->m_plot->getInput(), first);
}

// The OpenGL drawing on a real canvas (Mesa under the test's X server), read back and laid over the
// device-context drawing of the same chart.
class PlotGL : public ::testing::Test {
protected:
    static constexpr int W = 400, H = 240;
    guitest::TestFrame frame{wxSize(W + 40, H + 40), "plot-gl"};
    wxGLCanvas* canvas = nullptr;
    std::unique_ptr<wxGLContext> context;
    boost::shared_ptr<kt::rendering::OGLText<wchar_t>> font;

    void SetUp() override {
        canvas = new wxGLCanvas(frame.panel(), wxID_ANY, nullptr, wxPoint(0, 0), wxSize(W, H));
        // The canvas has to be on the screen before the context can be made current on it, hence
        // the wait before the steps below.
        frame.show();
        guitest::waitShown(canvas);
        context.reset(new wxGLContext(canvas));
        ASSERT_TRUE(context->IsOK());
        ASSERT_TRUE(canvas->SetCurrent(*context));
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // One unit is one pixel, with the origin at the bottom left.
        glOrtho(0, W, 0, H, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        font = boost::make_shared<kt::rendering::OGLText<wchar_t>>(
            wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    }
    void TearDown() override {
        // The font is null if an assertion in SetUp failed before it was made, and TearDown still
        // runs then. Releasing the texture here, and not in a destructor, does it while the
        // context still exists.
        if (font) font->releaseTexture();
    }

    // The drawing as an image, top row first.
    wxImage readBack() const {
        std::vector<unsigned char> rgb(size_t(W) * H * 3);
        // The default alignment of 4 pads rows to a multiple of four bytes. At 400 * 3 = 1200
        // bytes nothing would be added, but another width could overrun the tightly sized buffer.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        wxImage image(W, H);
        // OpenGL returns the bottom row first, so image row 0 is copied from row 239 of the
        // buffer.
        for (int y = 0; y < H; ++y)
            std::copy_n(&rgb[size_t(H - 1 - y) * W * 3], W * 3, image.GetData() + size_t(y) * W * 3);
        return image;
    }
};

// The smallest rectangle holding the pixels of one colour inside an area.
wxRect extent(const wxImage& image, const wxRect& area, const wxColour& colour, int tolerance) {
    // The limits start inside out, so the first matching pixel sets all four of them.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (int y = area.y; y < area.GetBottom(); ++y)
        for (int x = area.x; x < area.GetRight(); ++x) {
            const wxColour c = guitest::pixel(image, x, y);
            if (std::abs(c.Red() - colour.Red()) > tolerance ||
                std::abs(c.Green() - colour.Green()) > tolerance ||
                std::abs(c.Blue() - colour.Blue()) > tolerance)
                continue;
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    // Limits still inside out mean that nothing matched, which gives an empty rectangle. The two
    // corners are both included, so a single pixel gives a 1 by 1 rectangle.
    return x1 < x0 ? wxRect() : wxRect(wxPoint(x0, y0), wxPoint(x1, y1));
}

TEST_F(PlotGL, DrawsTheChartWhereThePlainDrawingDoes) {
    auto input = boost::make_shared<PlotDescriptorGUIControlInput>(boost::any(chart()));
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    auto layout = boost::make_shared<PlotDescriptorGUIControlPrecomputation>();
    // The 0.5 is the data x of the cursor line looked for below. The call also fills in the
    // layout, which is compared with the plain one.
    PlotDescriptorGUIControl::renderGL(wxRect(0, 0, W, H), input, units_ptr_t(), font, 0.5, layout, 1.0);
    glFinish();
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const wxImage gl = readBack();
    gl.SaveFile(wxString::FromUTF8(guitest::artefactPath("plot_gl")), wxBITMAP_TYPE_PNG);

    wxBitmap bitmap(W, H, 24);
    auto plainLayout = boost::make_shared<PlotDescriptorGUIControlPrecomputation>();
    {
        // The device context must let go of the bitmap before it is converted to an image, so it
        // lives in a block of its own.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        PlotDescriptorGUIControl::render(&dc, wxRect(0, 0, W, H), input, units_ptr_t(), plainLayout);
    }
    const wxImage plain = bitmap.ConvertToImage();
    plain.SaveFile(wxString::FromUTF8(guitest::artefactPath("plot_plain_for_gl")), wxBITMAP_TYPE_PNG);

    // The same plot area, mirrored: the OpenGL layout counts rows from the bottom.
    const wxRect plot = plainLayout->m_plotRect;
    EXPECT_EQ(layout->m_plotRect.x, plot.x);
    EXPECT_EQ(layout->m_plotRect.width, plot.width);
    // A plot at y 42 and 92 high would start 240 - 42 - 92 = 106 rows from the bottom.
    EXPECT_EQ(layout->m_plotRect.y, H - plot.y - plot.height);

    // The curves span the same pixels, within a pixel of rounding.
    const wxRect around = wxRect(plot).Inflate(2);
    for (const wxColour& colour : {wxColour(255, 0, 0), wxColour(0, 0, 255)}) {
        const wxRect a = extent(gl, around, colour, 40), b = extent(plain, around, colour, 40);
        ASSERT_FALSE(a.IsEmpty()) << colour.GetAsString().ToStdString();
        EXPECT_LE(std::abs(a.x - b.x), 1);
        EXPECT_LE(std::abs(a.GetRight() - b.GetRight()), 1);
        EXPECT_LE(std::abs(a.y - b.y), 1);
        EXPECT_LE(std::abs(a.GetBottom() - b.GetBottom()), 1);
    }

    // The background image lies under the same pixels in the same greys.
    int grey = 0, matching = 0;
    for (int y = plot.y; y < plot.GetBottom(); ++y)
        for (int x = plot.x; x < plot.GetRight(); ++x) {
            const wxColour c = guitest::pixel(plain, x, y);
            // Leaves out white, the coloured curves and dark lines, so that only the background
            // image is counted.
            if (c.Red() != c.Green() || c.Green() != c.Blue() || c.Red() < 0xc0 || c.Red() > 0xf8) continue;
            ++grey;
            const wxColour g = guitest::pixel(gl, x, y);
            if (std::abs(g.Red() - c.Red()) <= 20 && g.Red() == g.Green() && g.Green() == g.Blue())
                ++matching;
        }
    // Makes sure there is enough background to compare, as the share below would mean nothing if
    // hardly any grey were found.
    ASSERT_GT(grey, 2000);
    EXPECT_GT(matching, grey * 85 / 100) << "the curves cross it a pixel apart";

    // A legend square per entry in the legend strip, in its colour.
    const wxRect legend(0, plot.GetBottom() + 1, W, H - plot.GetBottom() - 1);
    const int side = input->m_fontHeight;
    // With a font height of 16 a square has 256 pixels, and 204 of them must have the exact
    // colour.
    EXPECT_GE(guitest::countPixels(gl, legend, wxColour(255, 0, 0)), side * side * 8 / 10);
    EXPECT_GE(guitest::countPixels(gl, legend, wxColour(0, 0, 255)), side * side * 8 / 10);

    // The cursor at data x 0.5: a black line down the plot.
    const int cursorX =
        int(PlotDescriptorGUIControl::toScreenX(0.5, plot, plainLayout->m_offset.x, plainLayout->m_scale.x));
    int black = 0;
    // The line may fall on either of two neighbouring columns through rounding, so a row counts if
    // one of them is black.
    for (int y = plot.y; y < plot.GetBottom(); ++y)
        if (guitest::pixel(gl, cursorX, y) == *wxBLACK || guitest::pixel(gl, cursorX + 1, y) == *wxBLACK)
            ++black;
    EXPECT_GT(black, plot.height * 9 / 10);

    // Text from the texture font: the title above the plot, dark on white.
    int dark = 0;
    for (int y = 0; y < plot.y; ++y)
        for (int x = 0; x < W; ++x)
            if (guitest::pixel(gl, x, y).Red() < 100) ++dark;
    EXPECT_GT(dark, 40);
}

TEST_F(PlotGL, TextExtentsFollowTheGlyphsAtTheGivenSize) {
    const auto* a = font->glyph('A');
    const auto* b = font->glyph('B');
    ASSERT_TRUE(a && b);
    // The expected widths below are divided by the font size, while the line height is what the
    // glyphs were made at; the two must agree for that scaling to hold.
    ASSERT_EQ(font->m_fontSize, float(font->m_lineHeight));
    struct Case {
        const wchar_t* text;
        double width; // in font pixels
        double lines;
    };
    // The width is that of the widest line, and a character without a glyph adds nothing. Height
    // is 1.5 times the size per line, so 24 for one line and 48 for two; empty text still counts
    // as one line.
    for (const Case& c : {Case{L"", 0, 1}, Case{L"AB", double(a->m_width + b->m_width), 1},
                          Case{L"A\nBB", 2.0 * b->m_width > a->m_width ? 2.0 * b->m_width : a->m_width, 2},
                          Case{L"A\u4e00", double(a->m_width), 1}}) {
        int w = 0, h = 0;
        PlotDescriptorGUIControl::getTextExtentGL(font, wxString(c.text), w, h, 16);
        EXPECT_EQ(w, int(c.width / font->m_fontSize * 16)) << wxString(c.text).utf8_string();
        EXPECT_EQ(h, int(1.5 * c.lines * 16)) << wxString(c.text).utf8_string();
    }
}

TEST_F(PlotGL, ADroppedLayoutsTextureIsDeletedAtTheNextDrawing) {
    // The list is static and may still hold names from layouts that earlier tests dropped.
    PlotDescriptorGUIControlPrecomputation::m_texturesToDelete.clear();
    auto first = boost::make_shared<PlotDescriptorGUIControlPrecomputation>();
    first->generateTextures();
    const GLuint name = first->backgroundBitmapTexture();
    ASSERT_NE(name, 0u);
    // A generated name becomes a texture only when it is first bound, and glIsTexture would say no
    // before that.
    glBindTexture(GL_TEXTURE_2D, name);
    ASSERT_TRUE(glIsTexture(name));
    auto copy = boost::make_shared<PlotDescriptorGUIControlPrecomputation>(*first);
    first.reset();
    EXPECT_TRUE(PlotDescriptorGUIControlPrecomputation::m_texturesToDelete.empty())
        << "the copy still draws it";
    // Dropping the last holder only queues the name. The deletion waits for the next
    // generateTextures, which runs with a context current.
    copy.reset();
    EXPECT_EQ(PlotDescriptorGUIControlPrecomputation::m_texturesToDelete, std::vector<unsigned int>{name});
    PlotDescriptorGUIControlPrecomputation next;
    next.generateTextures();
    EXPECT_TRUE(PlotDescriptorGUIControlPrecomputation::m_texturesToDelete.empty());
    // OpenGL may hand a freed name out again, so the old name may be a live texture only if it is
    // now the new layout's own.
    EXPECT_FALSE(glIsTexture(name) && next.backgroundBitmapTexture() != name);
}

} // namespace
