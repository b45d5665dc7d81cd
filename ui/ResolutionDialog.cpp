/*
 * Builds the output-size dialog and recomputes one side from the other as the user types, using
 * the viewport's proportions. An edit arrives in OnWidthText or OnHeightText, which marks the
 * field, remembers it as the typed one and writes the other field without raising a second text
 * event. That memory lets problem tell a side the user entered from one that was computed.
 * Validate stops OK only for text that isn't a whole number, while the pixel range is judged in
 * problem. getParameters lays the controls' values over the parameters the dialog was opened with.
 */
#include "ui/ResolutionDialog.h"

#include "engine/HostView.h"
#include "widgets/wxHelpers.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace limnex {

namespace resolution {

// Decides whether a typed side is usable for computing the other one. "+12" gives 12, while "0",
// "-5" and "12px" are refused and leave value untouched.
bool parsePositive(const std::string& text, int& value) {
    // strtoll skips leading blanks and accepts a minus sign, so the first character is checked
    // beforehand.
    if (text.empty() || !(text[0] == '+' || (text[0] >= '0' && text[0] <= '9'))) return false;
    // strtoll sets errno on overflow but doesn't clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || number <= 0 || number > INT_MAX) return false;
    value = int(number);
    return true;
}

// Differs from parsePositive at the edges: "0" is accepted here and "+12" is not. A number too
// large for int still counts as whole and is read as INT_MAX, which the range check then refuses.
bool parseWhole(const std::string& text, int& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    value = leadingInteger(text);
    return true;
}

// Accepts text that the other two parsers refuse: "12px" gives 12, and "abc" or empty text gives
// 0.
int leadingInteger(const std::string& text) {
    errno = 0;
    const long long number = std::strtoll(text.c_str(), nullptr, 10);
    // Clamped in 64 bits before it is narrowed, so a long run of digits cannot wrap into the valid range.
    if (number > INT_MAX) return INT_MAX;
    if (number < INT_MIN) return INT_MIN;
    return int(number);
}

bool heightForWidth(int width, int viewportWidth, int viewportHeight, int& height) {
    // Rules out a division by zero, and on false the height is left as the caller had it.
    if (viewportWidth <= 0 || viewportHeight <= 0) return false;
    const float aspect = float(viewportWidth) / float(viewportHeight);
    // The cast drops the fraction: width 1000 in a 1920 x 1080 view comes to about 562.5 and gives
    // 562.
    height = int(float(width) / aspect);
    return true;
}

// Because both directions truncate, going there and back can lose a pixel. In a 1920 x 1080 view
// width 1000 gives height 562, and height 562 gives width 999.
bool widthForHeight(int height, int viewportWidth, int viewportHeight, int& width) {
    if (viewportWidth <= 0 || viewportHeight <= 0) return false;
    const float aspect = float(viewportWidth) / float(viewportHeight);
    width = int(aspect * float(height));
    return true;
}

// A value outside 1 to 5, including the stored 0, selects item 4, "Unlimited". A 5 selects that
// item too, and maxChoiceValue then returns it as 0.
int maxChoiceItem(int megapixels) {
    return megapixels >= 1 && megapixels <= 5 ? megapixels - 1 : 4;
}

int maxChoiceValue(int item) {
    return item == 4 ? 0 : item + 1;
}

bool inRange(int width, int height) {
    return width >= kMinimum && width <= kMaximum && height >= kMinimum && height <= kMaximum;
}

} // namespace resolution

namespace {

void viewportSize(int& width, int& height) {
    // Without a host view both sides stay 0, which heightForWidth and widthForHeight answer with
    // false.
    width = height = 0;
    if (HostView* view = hostView()) view->hostSize(width, height);
}

std::string textOf(const wxTextCtrl* field) {
    return std::string(field->GetValue().utf8_str());
}

const wxColour kMarkedField(255, 200, 200);

} // namespace

// Lays out label, field and unit as three grid columns, with the check boxes, the note and the
// buttons below. The handlers are bound last, once the controls they belong to exist.
ResolutionDlgBase::ResolutionDlgBase(wxWindow* parent, int id, const wxString& title, const wxPoint& pos,
                                     const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style, "dialog") {
    SetSizeHints(wxDefaultSize, wxDefaultSize);
    auto* grid = new wxGridBagSizer(0, 0);
    grid->SetFlexibleDirection(wxBOTH);
    grid->SetNonFlexibleGrowMode(wxFLEX_GROWMODE_SPECIFIED);
    auto label = [&](const wxString& text, int row, int column, int flags) {
        auto* item =
            new wxStaticText(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
        item->Wrap(-1);
        grid->Add(item, wxGBPosition(row, column), wxGBSpan(1, 1), flags, 5);
        return item;
    };
    auto field = [&](int row) {
        auto* item = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_RIGHT,
                                    wxDefaultValidator, "text");
        grid->Add(item, wxGBPosition(row, 1), wxGBSpan(1, 1), wxEXPAND | wxALL, 5);
        return item;
    };
    const int labelFlags = wxALIGN_CENTER_VERTICAL | wxALL;
    const int unitFlags = wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT;
    m_widthLabel = label(_("Width"), 0, 0, labelFlags);
    m_width = field(0);
    m_widthUnit = label(_("px"), 0, 2, unitFlags);
    m_heightLabel = label(_("Height"), 1, 0, labelFlags);
    m_height = field(1);
    m_heightUnit = label(_("px"), 1, 2, unitFlags);
    m_maxLabel = label(_("Max viewport resolution"), 2, 0, labelFlags);
    // The order must match maxChoiceItem and maxChoiceValue, which work with positions;
    // "Unlimited" has to stay at index 4.
    const wxString items[] = {_("1"), _("2"), _("3"), _("4"), _("Unlimited")};
    m_maxViewportResolution = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 5, items, 0,
                                           wxDefaultValidator, "choice");
    m_maxViewportResolution->SetSelection(0);
    grid->Add(m_maxViewportResolution, wxGBPosition(2, 1), wxGBSpan(1, 1), wxEXPAND | wxALL, 5);
    m_maxUnit = label(_("MP"), 2, 2, unitFlags);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(grid, 1, wxEXPAND | wxALL, 5);
    m_constrainProportions = new wxCheckBox(this, wxID_ANY, _("Constrain proportions"), wxDefaultPosition,
                                            wxDefaultSize, 0, wxDefaultValidator, "check");
    // Hidden from the user, but its value is still loaded from the parameters and written back by
    // getParameters.
    m_constrainProportions->Hide();
    main->Add(m_constrainProportions, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_useViewport = new wxCheckBox(this, wxID_ANY, _("Use viewport"), wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, "check");
    main->Add(m_useViewport, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    m_note = new wxStaticText(this, wxID_ANY,
                              _("NOTE: height will be resized in order to match viewport aspect ratio"),
                              wxDefaultPosition, wxSize(200, -1), wxALIGN_CENTER_HORIZONTAL, "staticText");
    m_note->Wrap(-1);
    main->Add(m_note, 0, wxEXPAND | wxALL, 5);
    main->Add(0, 10, 0, wxEXPAND, 5);
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(this, wxID_OK, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "button");
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button"));
    buttons->Realize();
    kt::wx::confirmOnEnter(this, ok);
    main->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    main->Add(0, 10, 0, wxEXPAND, 5);
    SetSizer(main);
    Layout();
    main->Fit(this);
    Centre(wxBOTH);

    // The bound methods are virtual, so a derived dialog's overrides receive the events although
    // the binding is done here.
    m_width->Bind(wxEVT_TEXT, &ResolutionDlgBase::OnWidthText, this);
    m_width->Bind(wxEVT_UPDATE_UI, &ResolutionDlgBase::OnWidthUpdateUI, this);
    m_height->Bind(wxEVT_TEXT, &ResolutionDlgBase::OnHeightText, this);
    m_height->Bind(wxEVT_UPDATE_UI, &ResolutionDlgBase::OnHeightUpdateUI, this);
    m_maxViewportResolution->Bind(wxEVT_UPDATE_UI, &ResolutionDlgBase::OnMaxViewportResolutionUpdateUI, this);
    m_constrainProportions->Bind(wxEVT_CHECKBOX, &ResolutionDlgBase::OnConstrainProportions, this);
    m_constrainProportions->Bind(wxEVT_UPDATE_UI, &ResolutionDlgBase::OnConstrainProportionsUpdateUI, this);
    m_useViewport->Bind(wxEVT_CHECKBOX, &ResolutionDlgBase::OnUseViewport, this);
}

// Each Unbind repeats the arguments of its Bind, since wx finds the entry by them. The child
// controls are destroyed later, by the wxWindow base, and by then can no longer call into this
// object.
ResolutionDlgBase::~ResolutionDlgBase() {
    m_width->Unbind(wxEVT_TEXT, &ResolutionDlgBase::OnWidthText, this);
    m_width->Unbind(wxEVT_UPDATE_UI, &ResolutionDlgBase::OnWidthUpdateUI, this);
    m_height->Unbind(wxEVT_TEXT, &ResolutionDlgBase::OnHeightText, this);
    m_height->Unbind(wxEVT_UPDATE_UI, &ResolutionDlgBase::OnHeightUpdateUI, this);
    m_maxViewportResolution->Unbind(wxEVT_UPDATE_UI, &ResolutionDlgBase::OnMaxViewportResolutionUpdateUI,
                                    this);
    m_constrainProportions->Unbind(wxEVT_CHECKBOX, &ResolutionDlgBase::OnConstrainProportions, this);
    m_constrainProportions->Unbind(wxEVT_UPDATE_UI, &ResolutionDlgBase::OnConstrainProportionsUpdateUI, this);
    m_useViewport->Unbind(wxEVT_CHECKBOX, &ResolutionDlgBase::OnUseViewport, this);
}

ResolutionDlg::ResolutionDlg(wxWindow* parent, const kt::parameter_map_t& parameters)
    : ResolutionDlgBase(parent, -1, _("Resolution"), wxDefaultPosition, wxDefaultSize,
                        wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_parameters(parameters) {
    int x = 0, y = 0;
    // Both sides must be stored; if either is missing, the pair is taken from the viewport.
    if (kt::get_param("resolution_x", m_parameters, x) && kt::get_param("resolution_y", m_parameters, y)) {
        // ChangeValue sends no text event, unlike SetValue, so OnWidthText doesn't run before the
        // remaining controls are filled.
        m_width->ChangeValue(wxString::Format("%i", x));
        m_height->ChangeValue(wxString::Format("%i", y));
    } else {
        setDefaultResolution();
    }
    bool constrain = true, useViewport = true;
    kt::get_param("resolution_constrain_proportions", m_parameters, constrain);
    kt::get_param("resolution_use_viewport", m_parameters, useViewport);
    m_constrainProportions->SetValue(constrain);
    m_useViewport->SetValue(useViewport);
    int megapixels = 2;
    kt::get_param("max_viewport_resolution", m_parameters, megapixels);
    m_maxViewportResolution->SetSelection(resolution::maxChoiceItem(megapixels));

    // Wrapping needs a real width, which the dialog has since the base constructor fitted it. The
    // new line breaks change the note's height, so the layout and fit are repeated.
    m_note->Wrap(GetSize().x);
    Layout();
    GetSizer()->Fit(this);

    // Handles the width as if it had just been typed. With a view present, the height shown
    // therefore follows the current proportions, even if another height was stored. The text is
    // set on the event because OnWidthText reads it from there.
    wxCommandEvent event(wxEVT_TEXT, m_width->GetId());
    event.SetString(m_width->GetValue());
    OnWidthText(event);
}

void ResolutionDlg::setDefaultResolution() {
    int width = 0, height = 0;
    viewportSize(width, height);
    m_width->ChangeValue(wxString::Format("%i", width));
    m_height->ChangeValue(wxString::Format("%i", height));
    // ChangeValue raises no event, so the marks of earlier bad input have to be updated by hand.
    markField(m_width, m_width->GetValue());
    markField(m_height, m_height->GetValue());
    // Neither side was typed now, so problem won't explain one as following from the other.
    m_typed = nullptr;
    m_parameters["resolution_x"] = width;
    m_parameters["resolution_y"] = height;
}

// Mirrors OnHeightText. In a 1600 x 800 view, typing 1000 puts 500 in the height field. While the
// text is no positive number, or there is no view, the height keeps its last value.
void ResolutionDlg::OnWidthText(wxCommandEvent& event) {
    int width = 0, height = 0, viewportWidth = 0, viewportHeight = 0;
    markField(m_width, event.GetString());
    // Set even when the text can't be parsed, so it names the field last edited and not the last
    // valid one.
    m_typed = m_width;
    if (resolution::parsePositive(std::string(event.GetString().utf8_str()), width)) {
        viewportSize(viewportWidth, viewportHeight);
        if (resolution::heightForWidth(width, viewportWidth, viewportHeight, height)) {
            // SetValue here would raise the height's text event, and OnHeightText would then
            // rewrite the width while the user is typing it.
            m_height->ChangeValue(wxString::Format("%i", height));
            markField(m_height, m_height->GetValue());
        }
    }
    event.Skip();
}

// The counterpart of OnWidthText: the height leads and the width is computed and marked.
void ResolutionDlg::OnHeightText(wxCommandEvent& event) {
    int width = 0, height = 0, viewportWidth = 0, viewportHeight = 0;
    markField(m_height, event.GetString());
    m_typed = m_height;
    if (resolution::parsePositive(std::string(event.GetString().utf8_str()), height)) {
        viewportSize(viewportWidth, viewportHeight);
        if (resolution::widthForHeight(height, viewportWidth, viewportHeight, width)) {
            m_width->ChangeValue(wxString::Format("%i", width));
            markField(m_width, m_width->GetValue());
        }
    }
    event.Skip();
}

// Takes the text as an argument because the handlers pass the event's string. Empty text counts as
// not whole and is marked; a number outside the range is not.
void ResolutionDlg::markField(wxTextCtrl* field, const wxString& text) {
    int value = 0;
    const bool whole = resolution::parseWhole(std::string(text.utf8_str()), value);
    // The toolkit keeps a cleared colour on the screen, so the field's own colour is set back explicitly.
    field->SetBackgroundColour(whole ? wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW) : kMarkedField);
    field->SetToolTip(whole ? wxString() : _("Enter a whole number of pixels."));
    // Requests a repaint so the new background shows at once.
    field->Refresh();
}

// Tests in a fixed order: width text, height text, then the range. The numbers mean something only
// after both texts have parsed, so the range can't be judged earlier.
wxString ResolutionDlg::problem() const {
    const wxString widthText = m_width->GetValue(), heightText = m_height->GetValue();
    int width = 0, height = 0;
    if (!resolution::parseWhole(std::string(widthText.utf8_str()), width))
        return wxString::Format(_("The width \"%s\" is not a whole number of pixels."), widthText);
    if (!resolution::parseWhole(std::string(heightText.utf8_str()), height))
        return wxString::Format(_("The height \"%s\" is not a whole number of pixels."), heightText);
    if (resolution::inRange(width, height)) return wxString();

    // The side the user typed is named first; the other one is explained by the view's proportions when
    // it is the one computed from it.
    int viewportWidth = 0, viewportHeight = 0, followed = 0;
    viewportSize(viewportWidth, viewportHeight);
    // Being the field not typed isn't enough: the height must also equal what the width gives now,
    // or the explanation would quote a calculation that doesn't match. m_typed names one field, so
    // at most one of heightFollows and widthFollows is true.
    const bool heightFollows = m_typed == m_width &&
                               resolution::heightForWidth(width, viewportWidth, viewportHeight, followed) &&
                               followed == height;
    const bool widthFollows = m_typed == m_height &&
                              resolution::widthForHeight(height, viewportWidth, viewportHeight, followed) &&
                              followed == width;
    const bool widthFits = width >= resolution::kMinimum && width <= resolution::kMaximum;
    const bool heightFits = height >= resolution::kMinimum && height <= resolution::kMaximum;
    // A side outside the range is quoted as typed: beyond the largest int it was read as that int.
    wxString why;
    // A side that is out of range by itself is reported before one that was computed. With a 1920
    // x 1080 view, typing width 100 gives height 56; the width fits and the height follows, so the
    // last branch explains the 56. Typing width 50 gives height 28, and the first branch names the
    // width. The last branch needs no test, since inRange has already excluded the case where both
    // fit.
    if (!widthFits && !widthFollows)
        why = wxString::Format(_("The width, %s pixels, is outside this range."), widthText);
    else if (!heightFits && !heightFollows)
        why = wxString::Format(_("The height, %s pixels, is outside this range."), heightText);
    else if (!widthFits)
        why = wxString::Format(
            _("The width would be %i pixels: it follows from the height of %i pixels and the "
              "proportions of the view (%i x %i)."),
            width, height, viewportWidth, viewportHeight);
    else
        why = wxString::Format(
            _("The height would be %i pixels: it follows from the width of %i pixels and the "
              "proportions of the view (%i x %i)."),
            height, width, viewportWidth, viewportHeight);
    // The limits are written out in the translated sentence, so a change to kMinimum or kMaximum
    // needs a change here too.
    return _("Resolution must be between 64 and 16000.") + "\n" + why;
}

// wx calls this when OK is pressed and keeps the dialog open on false. Width is tried before
// height, the same order as in problem, so the message is about the field that gets the focus.
bool ResolutionDlg::Validate() {
    int value = 0;
    for (wxTextCtrl* field : {m_width, m_height}) {
        if (resolution::parseWhole(textOf(field), value)) continue;
        markField(field, field->GetValue());
        wxMessageBox(problem(), _("Error"), wxOK | wxCENTRE, this);
        field->SetFocus();
        return false;
    }
    // The base still runs any validators attached to the child controls.
    return ResolutionDlgBase::Validate();
}

// Switching it on computes the height from the width again, through the path a typed width takes;
// switching it off changes neither field.
void ResolutionDlg::OnConstrainProportions(wxCommandEvent& event) {
    if (m_constrainProportions->GetValue()) {
        wxCommandEvent text(wxEVT_TEXT, m_width->GetId());
        text.SetString(m_width->GetValue());
        OnWidthText(text);
    }
    event.Skip();
}

void ResolutionDlg::OnUseViewport(wxCommandEvent& event) {
    // Going back to a fixed size starts from the current viewport's size and replaces whatever the
    // fields held. Ticking the box leaves them alone.
    if (!m_useViewport->GetValue()) setDefaultResolution();
    event.Skip();
}

// Width, height and proportions can be edited only while the viewport size is not in use; the
// megapixel limit has the opposite condition.
void ResolutionDlg::OnWidthUpdateUI(wxUpdateUIEvent& event) {
    event.Enable(!m_useViewport->GetValue());
}

void ResolutionDlg::OnHeightUpdateUI(wxUpdateUIEvent& event) {
    event.Enable(!m_useViewport->GetValue());
}

void ResolutionDlg::OnConstrainProportionsUpdateUI(wxUpdateUIEvent& event) {
    event.Enable(!m_useViewport->GetValue());
}

void ResolutionDlg::OnMaxViewportResolutionUpdateUI(wxUpdateUIEvent& event) {
    event.Enable(m_useViewport->GetValue());
}

kt::parameter_map_t ResolutionDlg::getParameters() const {
    // Starts from a copy, so parameters the dialog doesn't show pass through unchanged.
    kt::parameter_map_t parameters = m_parameters;
    // Reads whatever the field holds, without a check of its own: empty text is stored as 0. After
    // Validate has passed, the text is digits only.
    parameters["resolution_x"] = resolution::leadingInteger(textOf(m_width));
    parameters["resolution_y"] = resolution::leadingInteger(textOf(m_height));
    parameters["resolution_constrain_proportions"] = m_constrainProportions->GetValue();
    parameters["resolution_use_viewport"] = m_useViewport->GetValue();
    // Item 1, shown as "2", is stored as 2, and "Unlimited" as 0.
    parameters["max_viewport_resolution"] =
        resolution::maxChoiceValue(m_maxViewportResolution->GetSelection());
    return parameters;
}

} // namespace limnex
