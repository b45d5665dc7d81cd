// A Ruby extension that drives the layer-stack window of the product's module from a script, the way a
// user would: it finds the window and its controls through the user-interface library the module shares
// with it (tools by their tooltips, rows by their names, panel fields by their labels), sends them the
// events a press or an entry causes, answers the effect dialog, and reads the window back from the screen.
#include <ruby.h>

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern "C" Display* gdk_x11_get_default_xdisplay();

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace {

VALUE rubyString(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return rb_utf8_str_new(utf8.data(), long(utf8.length()));
}

wxString fromRuby(VALUE value) {
    VALUE text = rb_funcall(value, rb_intern("to_s"), 0);
    return wxString::FromUTF8(RSTRING_PTR(text), size_t(RSTRING_LEN(text)));
}

// The product's window: the top-level frame with the product's title, the shown one when another model's
// window is hidden.
wxFrame* frame() {
    wxFrame* found = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* f = wxDynamicCast(window, wxFrame))
            if (f->GetTitle() == "Limnex" && f->GetName() == "frame" && (!found || f->IsShown())) found = f;
    return found;
}

wxFrame* requireFrame() {
    wxFrame* f = frame();
    if (!f) rb_raise(rb_eRuntimeError, "the layer-stack window does not exist");
    return f;
}

void walk(wxWindow* window, const std::function<void(wxWindow*)>& visit) {
    visit(window);
    for (wxWindow* child : window->GetChildren()) walk(child, visit);
}

wxWindow* findByName(wxWindow* root, const wxString& name) {
    wxWindow* found = nullptr;
    walk(root, [&](wxWindow* w) {
        if (!found && w->GetName() == name) found = w;
    });
    return found;
}

// The rows of the effects list, in order: each row's panel holds its visibility button and its name.
struct Row {
    wxWindow* panel;
    wxBitmapButton* visibility;
    wxStaticText* name;
};

std::vector<Row> rows() {
    std::vector<Row> list;
    wxWindow* effects = findByName(requireFrame(), "effectsList");
    if (!effects) rb_raise(rb_eRuntimeError, "the effects list does not exist");
    for (wxWindow* panel : effects->GetChildren()) {
        Row row{panel, nullptr, nullptr};
        for (wxWindow* child : panel->GetChildren()) {
            if (!row.visibility) row.visibility = wxDynamicCast(child, wxBitmapButton);
            if (!row.name) row.name = wxDynamicCast(child, wxStaticText);
        }
        if (row.name) list.push_back(row);
    }
    return list;
}

Row requireRow(VALUE name) {
    const wxString wanted = fromRuby(name);
    for (const Row& row : rows())
        if (row.name->GetLabel() == wanted) return row;
    rb_raise(rb_eRuntimeError, "no row named %s", static_cast<const char*>(wanted.utf8_str()));
}

// Runs pending events, queued calls and idle handling (with its update-UI pass) once.
void pump() {
    if (!wxTheApp) return;
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending()) wxTheApp->Dispatch();
        wxTheApp->ProcessIdle();
    }
}

// Every tool of the window's toolbars with its toolbar.
std::vector<std::pair<wxToolBar*, const wxToolBarToolBase*>> tools() {
    std::vector<std::pair<wxToolBar*, const wxToolBarToolBase*>> list;
    walk(requireFrame(), [&](wxWindow* w) {
        if (auto* bar = wxDynamicCast(w, wxToolBar))
            for (size_t i = 0; i < bar->GetToolsCount(); ++i) {
                const wxToolBarToolBase* tool = bar->GetToolByPos(int(i));
                if (!tool->IsSeparator() && !tool->IsControl()) list.emplace_back(bar, tool);
            }
    });
    return list;
}

// The effect dialog's answers: a family and a type title each, or an empty pair to cancel.
std::deque<std::pair<wxString, wxString>> effectAnswers;
std::vector<std::string> dialogsSeen;

void choose(wxChoice* choice, const wxString& item) {
    const int index = choice->FindString(item);
    if (index == wxNOT_FOUND) return;
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    choice->GetEventHandler()->ProcessEvent(event);
}

class AnswerHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        dialogsSeen.push_back(std::string(dialog->GetTitle().utf8_str()));
        if (effectAnswers.empty()) return wxID_CANCEL;
        const auto answer = effectAnswers.front();
        effectAnswers.pop_front();
        if (answer.first.empty()) return wxID_CANCEL;
        std::vector<wxChoice*> choices;
        walk(dialog, [&](wxWindow* w) {
            if (auto* c = wxDynamicCast(w, wxChoice)) choices.push_back(c);
        });
        if (choices.size() != 2) return wxID_CANCEL;
        choose(choices[0], answer.first);
        choose(choices[1], answer.second);
        return choices[1]->GetStringSelection() == answer.second ? wxID_OK : wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

AnswerHook* hook = nullptr;

VALUE shown(VALUE) {
    pump();
    wxFrame* f = frame();
    return f && f->IsShown() ? Qtrue : Qfalse;
}

VALUE rowNames(VALUE) {
    pump();
    VALUE list = rb_ary_new();
    for (const Row& row : rows()) rb_ary_push(list, rubyString(row.name->GetLabel()));
    return list;
}

// A press on the row's name, as the mouse sends it.
VALUE selectRow(VALUE, VALUE name) {
    const Row row = requireRow(name);
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(row.name);
    down.SetId(row.name->GetId());
    row.name->GetEventHandler()->ProcessEvent(down);
    pump();
    return Qnil;
}

VALUE toggleVisibility(VALUE, VALUE name) {
    const Row row = requireRow(name);
    wxCommandEvent event(wxEVT_BUTTON, row.visibility->GetId());
    event.SetEventObject(row.visibility);
    row.visibility->GetEventHandler()->ProcessEvent(event);
    pump();
    return Qnil;
}

VALUE enabledTools(VALUE) {
    pump();
    requireFrame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    VALUE list = rb_ary_new();
    for (const auto& [bar, tool] : tools())
        if (bar->GetToolEnabled(tool->GetId()) && !tool->GetShortHelp().empty())
            rb_ary_push(list, rubyString(tool->GetShortHelp()));
    return list;
}

// A press on the tool with this tooltip; a disabled tool refuses it as the toolbar would.
VALUE pressTool(VALUE, VALUE tooltip) {
    wxFrame* f = requireFrame();
    f->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    const wxString wanted = fromRuby(tooltip);
    for (const auto& [bar, tool] : tools()) {
        if (tool->GetShortHelp() != wanted) continue;
        if (!bar->GetToolEnabled(tool->GetId())) return Qfalse;
        wxCommandEvent event(wxEVT_MENU, tool->GetId());
        event.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(event);
        pump();
        return Qtrue;
    }
    rb_raise(rb_eRuntimeError, "no tool %s", static_cast<const char*>(wanted.utf8_str()));
}

VALUE answerEffect(VALUE, VALUE family, VALUE title) {
    if (!hook) {
        hook = new AnswerHook;
        hook->Register();
    }
    effectAnswers.emplace_back(NIL_P(family) ? wxString() : fromRuby(family),
                               NIL_P(title) ? wxString() : fromRuby(title));
    return Qnil;
}

VALUE seenDialogs(VALUE) {
    VALUE list = rb_ary_new();
    for (const std::string& title : dialogsSeen) rb_ary_push(list, rb_utf8_str_new(title.data(), long(title.size())));
    return list;
}

// The text field on the same line as the label in the parameter panel.
wxTextCtrl* field(VALUE label) {
    wxWindow* panel = findByName(requireFrame(), "OrvParamsPanel");
    if (!panel) rb_raise(rb_eRuntimeError, "no parameter panel");
    const wxString wanted = fromRuby(label);
    wxStaticText* text = nullptr;
    walk(panel, [&](wxWindow* w) {
        auto* t = wxDynamicCast(w, wxStaticText);
        if (!text && t && t->GetLabel() == wanted) text = t;
    });
    if (!text) rb_raise(rb_eRuntimeError, "no field %s", static_cast<const char*>(wanted.utf8_str()));
    const int centre = text->GetScreenRect().GetTop() + text->GetSize().y / 2;
    wxTextCtrl* best = nullptr;
    int distance = 1 << 30;
    walk(panel, [&](wxWindow* w) {
        auto* t = wxDynamicCast(w, wxTextCtrl);
        if (!t) return;
        const wxRect r = t->GetScreenRect();
        const int d = std::abs(r.GetTop() + r.GetHeight() / 2 - centre);
        if (d < distance) best = t, distance = d;
    });
    if (!best || distance > text->GetSize().y) rb_raise(rb_eRuntimeError, "no text beside %s",
                                                        static_cast<const char*>(wanted.utf8_str()));
    return best;
}

VALUE fieldValue(VALUE, VALUE label) {
    pump();
    return rubyString(field(label)->GetValue());
}

// Types the value into the field and presses Enter.
VALUE enterValue(VALUE, VALUE label, VALUE value) {
    wxTextCtrl* text = field(label);
    text->ChangeValue(fromRuby(value));
    wxCommandEvent event(wxEVT_TEXT_ENTER, text->GetId());
    event.SetEventObject(text);
    event.SetString(text->GetValue());
    text->GetEventHandler()->ProcessEvent(event);
    pump();
    return Qnil;
}

// The window's client area as it is on the screen; without a window manager it is what the window painted.
wxImage grab(wxWindow* window) {
    window->Refresh();
    window->Update();
    pump();
    const wxSize size = window->GetClientSize();
    Display* display = gdk_x11_get_default_xdisplay();
    if (!display || size.x <= 0 || size.y <= 0) return wxImage();
    XSync(display, False);
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    XImage* x = XGetImage(display, DefaultRootWindow(display), origin.x, origin.y, unsigned(size.x),
                          unsigned(size.y), AllPlanes, ZPixmap);
    if (!x) return wxImage();
    wxImage image(size.x, size.y);
    for (int y = 0; y < size.y; ++y)
        for (int xx = 0; xx < size.x; ++xx) {
            const unsigned long p = XGetPixel(x, xx, y);
            image.SetRGB(xx, y, (p >> 16) & 255, (p >> 8) & 255, p & 255);
        }
    XDestroyImage(x);
    return image;
}

VALUE capture(VALUE, VALUE path) {
    wxImage image = grab(requireFrame());
    if (!image.IsOk()) return Qfalse;
    image.AddHandler(new wxPNGHandler);
    return image.SaveFile(fromRuby(path), wxBITMAP_TYPE_PNG) ? Qtrue : Qfalse;
}

// The gauge's value as it shows it: a native gauge says it; the themed one is read from its painted bar,
// the share of its width in the bar colour.
VALUE gauge(VALUE) {
    pump();
    wxWindow* window = findByName(requireFrame(), "gauge");
    if (!window) rb_raise(rb_eRuntimeError, "no gauge");
    if (auto* native = wxDynamicCast(window, wxGauge)) return INT2NUM(native->GetValue());
    const wxImage image = grab(window);
    if (!image.IsOk()) return INT2NUM(-1);
    const int y = image.GetHeight() / 2;
    int filled = 0;
    for (int x = 0; x < image.GetWidth(); ++x)
        filled += std::abs(image.GetRed(x, y) - 60) < 8 && std::abs(image.GetGreen(x, y) - 120) < 8 &&
                  std::abs(image.GetBlue(x, y) - 60) < 8;
    return INT2NUM(int(100.0 * filled / image.GetWidth() + 0.5));
}

VALUE closeWindow(VALUE) {
    requireFrame()->Close(false);
    pump();
    return Qnil;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void Init_limnex_window_driver() {
    VALUE module = rb_define_module("LimnexWindow");
    rb_define_module_function(module, "shown?", RUBY_METHOD_FUNC(shown), 0);
    rb_define_module_function(module, "rows", RUBY_METHOD_FUNC(rowNames), 0);
    rb_define_module_function(module, "select", RUBY_METHOD_FUNC(selectRow), 1);
    rb_define_module_function(module, "toggle_visibility", RUBY_METHOD_FUNC(toggleVisibility), 1);
    rb_define_module_function(module, "enabled_tools", RUBY_METHOD_FUNC(enabledTools), 0);
    rb_define_module_function(module, "press", RUBY_METHOD_FUNC(pressTool), 1);
    rb_define_module_function(module, "answer_effect", RUBY_METHOD_FUNC(answerEffect), 2);
    rb_define_module_function(module, "dialogs", RUBY_METHOD_FUNC(seenDialogs), 0);
    rb_define_module_function(module, "field", RUBY_METHOD_FUNC(fieldValue), 1);
    rb_define_module_function(module, "enter", RUBY_METHOD_FUNC(enterValue), 2);
    rb_define_module_function(module, "capture", RUBY_METHOD_FUNC(capture), 1);
    rb_define_module_function(module, "gauge", RUBY_METHOD_FUNC(gauge), 0);
    rb_define_module_function(module, "close", RUBY_METHOD_FUNC(closeWindow), 0);
}
