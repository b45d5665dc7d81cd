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
// Digits and nothing else (no sign, no blank), the value clamped to int.
bool parseWhole(const std::string& text, int& value);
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
    // What is wrong with the size in the fields, for the user: a field that does not hold a whole number,
    // or a side outside 64..16000, saying which side and, for the side computed from the other, why.
    // Empty when the size can be stored.
    wxString problem() const;
    // OK takes only whole numbers; a field that holds anything else is marked and the dialog stays.
    bool Validate() override;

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
    // Marks a field whose text is not a whole number, and clears the mark when it is.
    void markField(wxTextCtrl* field, const wxString& text);
    // The field the user typed into last, whose value the other one follows; none after both were set
    // from the viewport.
    wxTextCtrl* m_typed = nullptr;
    kt::parameter_map_t m_parameters;
};

} // namespace limnex
