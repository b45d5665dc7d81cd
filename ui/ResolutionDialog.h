#pragma once
// The output-size dialog of the layer-stack window: a fixed width and height that follow the viewport's
// aspect ratio, or the viewport size capped to a number of megapixels.

#include "params/ParameterMap.h"

#include <wx/dialog.h>

#include <string>

class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

namespace limnex {

// The dialog's arithmetic.
namespace resolution {
constexpr int kMinimum = 64;
constexpr int kMaximum = 16000;
// A whole base-10 integer above 0 and within int, nothing else in the text.
bool parsePositive(const std::string& text, int& value);
// The leading base-10 integer of the text, clamped to int; 0 when it does not start with one.
int leadingInteger(const std::string& text);
// The other side for the viewport's aspect ratio, truncated, in single precision; false for a viewport
// without area.
bool heightForWidth(int width, int viewportWidth, int viewportHeight, int& height);
bool widthForHeight(int height, int viewportWidth, int viewportHeight, int& width);
// "max_viewport_resolution" to the choice's item and back: 1..5 select items 0..4, the last item is
// "Unlimited" and stores 0.
int maxChoiceItem(int megapixels);
int maxChoiceValue(int item);
bool inRange(int width, int height);
} // namespace resolution

class ResolutionDlgBase : public wxDialog {
public:
    ResolutionDlgBase(wxWindow* parent, int id, const wxString& title, const wxPoint& pos, const wxSize& size,
                      long style);
    ~ResolutionDlgBase() override;

protected:
    virtual void OnWidthText(wxCommandEvent& event) { event.Skip(); }
    virtual void OnWidthUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnHeightText(wxCommandEvent& event) { event.Skip(); }
    virtual void OnHeightUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnMaxViewportResolutionUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnConstrainProportions(wxCommandEvent& event) { event.Skip(); }
    virtual void OnConstrainProportionsUpdateUI(wxUpdateUIEvent& event) { event.Skip(); }
    virtual void OnUseViewport(wxCommandEvent& event) { event.Skip(); }

public:
    wxStaticText* m_widthLabel = nullptr;
    wxTextCtrl* m_width = nullptr;
    wxStaticText* m_widthUnit = nullptr;
    wxStaticText* m_heightLabel = nullptr;
    wxTextCtrl* m_height = nullptr;
    wxStaticText* m_heightUnit = nullptr;
    wxStaticText* m_maxLabel = nullptr;
    wxChoice* m_maxViewportResolution = nullptr;
    wxStaticText* m_maxUnit = nullptr;
    wxCheckBox* m_constrainProportions = nullptr;
    wxCheckBox* m_useViewport = nullptr;
    wxStaticText* m_note = nullptr;
};

class ResolutionDlg : public ResolutionDlgBase {
public:
    ResolutionDlg(wxWindow* parent, const kt::parameter_map_t& parameters);

    kt::parameter_map_t getParameters() const;
    void setDefaultResolution();

protected:
    void OnWidthText(wxCommandEvent& event) override;
    void OnWidthUpdateUI(wxUpdateUIEvent& event) override;
    void OnHeightText(wxCommandEvent& event) override;
    void OnHeightUpdateUI(wxUpdateUIEvent& event) override;
    void OnMaxViewportResolutionUpdateUI(wxUpdateUIEvent& event) override;
    void OnConstrainProportions(wxCommandEvent& event) override;
    void OnConstrainProportionsUpdateUI(wxUpdateUIEvent& event) override;
    void OnUseViewport(wxCommandEvent& event) override;

private:
    kt::parameter_map_t m_parameters;
};

} // namespace limnex
