#pragma once
// The drop-down list of presets under the layer-stack window's preset button: one row per preset of a
// folder with its picture and name. A press on a row picks it, a press outside the dialog cancels, and
// the folder button lists another folder.

#include "widgets/OrvClock.h"

#include <wx/dialog.h>
#include <wx/gdicmn.h>

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

class wxBitmapButton;
class wxBoxSizer;
class wxButton;
class wxScrolledWindow;
class wxStaticLine;

namespace OrvaneWidgets {
class OrvGraphicLayout;
class OrvScrollBar;
} // namespace OrvaneWidgets

namespace limnex {

class PresetDlgBase : public wxDialog {
public:
    PresetDlgBase(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                  const wxSize& size, long style);
    ~PresetDlgBase() override;

protected:
    virtual void OnBrowse(wxCommandEvent& event) { event.Skip(); }

public:
    wxStaticLine* m_topLine = nullptr;
    wxScrolledWindow* m_listPanel = nullptr;
    wxBoxSizer* m_listSizer = nullptr;
    OrvaneWidgets::OrvScrollBar* m_scrollBar = nullptr;
    wxStaticLine* m_bottomLine = nullptr;
    wxBitmapButton* m_folderButton = nullptr;
    wxButton* m_cancelButton = nullptr;
};

class PresetDlg : public PresetDlgBase {
public:
    // A press outside closes the dialog only once it has been up longer than this.
    static constexpr long kOutsidePressDelayMicros = 301000;

    PresetDlg(wxWindow* parent, const boost::filesystem::path& folder,
              boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout> theme);

    void init();
    int ShowModal() override;
    const std::string& getPreset() const;
    const boost::filesystem::path& getPresetPath() const { return m_folder; }

    // Whether a press outside the dialog ends it, from what the update-UI check sees.
    static bool outsidePressCancels(bool leftDown, long long elapsedMicros, bool scrollBarCaptured,
                                    bool insideDialog);

    // Thumbnail size in bitmap pixels at the theme's content scale.
    static wxSize thumbnailSize(double scale);
    // The picture at the size of a thumbnail: used as it is with the scale when it already has that size,
    // otherwise stretched to it with scale 1.
    static wxBitmap thumbnail(const wxImage& picture, double scale);

    // The windows of one row and the index of its preset. The user-interface library refuses window ids
    // beyond 16 bits, so a row is found from its windows rather than from bits of their ids.
    struct Row {
        int index;
        wxWindow* panel;
        wxWindow* picture;
        wxWindow* name;
    };
    const std::vector<Row>& rows() const { return m_rows; }
    const std::vector<std::string>& presets() const { return m_presets; }
    int highlighted() const { return m_highlighted; }

    // Opens the dialog as a drop-down of this width under the button's rectangle (on the screen), as tall as
    // its rows within the work area of the button's screen; rows that do not fit scroll.
    void dropDownUnder(const wxRect& button, int width);

    // Picks the preset of a row index and ends the dialog with OK.
    void pick(int index);

    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);

protected:
    void OnBrowse(wxCommandEvent& event) override;

private:
    void OnCheckOutsidePress(wxUpdateUIEvent& event);
    double scale() const;
    // The row a window belongs to; null for none.
    const Row* rowOf(const wxObject* window) const;

    std::vector<std::string> m_presets;
    std::vector<Row> m_rows;
    int m_picked = -1;
    int m_highlighted = -1;
    std::string m_none;
    boost::filesystem::path m_folder;
    boost::shared_ptr<OrvaneWidgets::OrvGraphicLayout> m_theme;
    // The button the dialog drops down under, once it does.
    wxRect m_anchor;
    // When the modal loop began, on the widgets' monotonic clock.
    std::int64_t m_shownTime = OrvaneWidgets::kNoTime;
};

} // namespace limnex
