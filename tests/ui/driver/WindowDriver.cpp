// A Ruby extension that drives the layer-stack window of the product's module from a script, the way a
// user would: it finds the window and its controls through the user-interface library the module shares
// with it (tools by their tooltips, rows by their names, panel fields by their labels), sends them the
// events a press or an entry causes, answers the effect dialog, and reads the window back from the screen.
#include <ruby.h>

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/scrolwin.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "ScreenPixels.h"
#include <X11/keysym.h>

extern "C" {
Display* gdk_x11_get_default_xdisplay();
// The few toolkit calls that reach the native dialogs (message boxes, file choosers), which are not
// windows of the user-interface library: whether one is mapped, where it is, and answering it.
int gtk_widget_get_mapped(GtkWidget* widget);
GdkWindow* gtk_widget_get_window(GtkWidget* widget);
int gdk_window_get_origin(GdkWindow* window, int* x, int* y);
int gdk_window_get_width(GdkWindow* window);
int gdk_window_get_height(GdkWindow* window);
int gdk_window_get_scale_factor(GdkWindow* window);
GtkWidget* gtk_dialog_get_widget_for_response(GtkWidget* dialog, int response);
void gtk_dialog_response(GtkWidget* dialog, int response);
int g_main_context_iteration(void* context, int mayBlock);
// Where a single-line field has scrolled its text to.
void gtk_entry_get_layout_offsets(GtkWidget* entry, int* x, int* y);
// XTest's input, which the server delivers as a real pointer's: the wheel is buttons 4 (up) and 5 (down).
int XTestFakeMotionEvent(Display* display, int screen, int x, int y, unsigned long delay);
int XTestFakeButtonEvent(Display* display, unsigned int button, int isPress, unsigned long delay);
int XTestFakeKeyEvent(Display* display, unsigned int keycode, int isPress, unsigned long delay);
unsigned long gdk_x11_window_get_xid(GdkWindow* window);
GtkWidget* gtk_window_get_focus(GtkWidget* window);
int gtk_widget_is_ancestor(GtkWidget* widget, GtkWidget* ancestor);
// A mouse whose wheel the server reports through scroll valuators (most mice and every touchpad) reaches
// the toolkit as smooth scroll events, which XTest cannot make: such an event is put in the toolkit's queue
// for the window under the pointer, from where it travels as one from the server does.
struct _GdkDisplay;
struct _GdkSeat;
struct _GdkDevice;
union _GdkEvent;
_GdkDisplay* gdk_display_get_default();
_GdkSeat* gdk_display_get_default_seat(_GdkDisplay* display);
_GdkDevice* gdk_seat_get_pointer(_GdkSeat* seat);
GdkWindow* gdk_device_get_window_at_position(_GdkDevice* device, int* x, int* y);
_GdkEvent* gdk_event_new(int type);
void gdk_event_set_device(_GdkEvent* event, _GdkDevice* device);
void gdk_event_set_source_device(_GdkEvent* event, _GdkDevice* device);
void gdk_event_put(const _GdkEvent* event);
void gdk_event_free(_GdkEvent* event);
void* g_object_ref(void* object);
void* gtk_settings_get_default();
void g_object_set(void* object, const char* property, ...);
}

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <thread>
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
    for (wxWindow* child : window->GetChildren())
        walk(child, visit);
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

// The toolkit's animations (a field's fade, a check box's mark) are off, as a user may have them, so that the
// window comes to rest as soon as it is painted.
void stopAnimations() {
    static bool stopped = false;
    if (stopped) return;
    if (void* settings = gtk_settings_get_default()) {
        g_object_set(settings, "gtk-enable-animations", 0, nullptr);
        stopped = true;
    }
}

// Runs pending events, queued calls and idle handling (with its update-UI pass) once.
void pump() {
    if (!wxTheApp) return;
    stopAnimations();
    for (int i = 0; i < 3; ++i) {
        wxTheApp->ProcessPendingEvents();
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->ProcessIdle();
    }
}

// A native box runs the toolkit's loop, not one of the library's: it draws only when that loop turns.
void pumpToolkit() {
    pump();
    for (int i = 0; i < 50 && g_main_context_iteration(nullptr, 0); ++i) {
    }
}

bool samePicture(const wxImage& a, const wxImage& b) {
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + size_t(a.GetWidth()) * size_t(a.GetHeight()) * 3,
                      b.GetData());
}

// Turns both loops until `look` shows the same picture twice a frame apart, for at most three seconds: the
// toolkit paints on its frame clock and finishes native controls over a few turns, so what a script looks
// at next is on the screen. Whether the picture came to rest.
bool pumpUntilStill(const std::function<wxImage()>& look) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    wxImage last;
    do {
        pumpToolkit();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pumpToolkit();
        wxImage now = look();
        if (samePicture(now, last)) return true;
        last = now;
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

wxImage grab(wxWindow* window);
wxImage dialogPicture(wxDialog* dialog);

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

// Answers queued by the script for the other dialogs, one Ruby proc each, called with the dialog's title
// when it opens. The proc answers at once with :ok, :cancel, :yes or :no, or returns a proc that is
// called once the dialog is on the screen to work it as a user would (its buttons end it).
VALUE dialogProcs = Qnil;
// The procs of dialogs on the screen, kept from the collector until they ran.
VALUE runningProcs = Qnil;
// The dialogs the hook has let in and that have not ended yet, innermost last.
std::vector<wxDialog*> openDialogs;
// What went wrong with a dialog: an unanswered one, a proc that raised, a dialog left open.
std::vector<std::string> failures;

// The dialogs the hook let in leave the list when they end; a native message box is no top-level window of
// the library, so this list is what says whether a dialog is still there.
bool alive(wxDialog* dialog) {
    return std::find(openDialogs.begin(), openDialogs.end(), dialog) != openDialogs.end();
}

// A message box is the toolkit's own dialog: it runs its own loop, which EndModal does not end, and it has
// a native window only while it is up.
bool nativeBox(wxDialog* dialog) {
    return wxDynamicCast(dialog, wxMessageDialog) != nullptr;
}

bool onScreen(wxDialog* dialog) {
    if (!nativeBox(dialog)) return dialog->IsShownOnScreen();
    GtkWidget* widget = static_cast<GtkWidget*>(dialog->GetHandle());
    return widget && gtk_widget_get_mapped(widget);
}

bool waiting(wxDialog* dialog) {
    return alive(dialog) && (nativeBox(dialog) ? dialog->GetHandle() != nullptr : dialog->IsModal());
}

// The toolkit's answers of the buttons a native dialog has, by their labels.
const std::pair<const char*, int> kResponses[] = {{"OK", -5}, {"Cancel", -6}, {"Yes", -8},
                                                  {"No", -9}, {"Save", -3},   {"Open", -3}};

// What closing a native dialog's window answers.
const int kDeleteResponse = -4;

// The native dialogs that the script answered with one of their buttons.
std::vector<wxDialog*> answeredBoxes;

// Answers a native dialog as its button with this label does, with that button's response; false when it
// has no such button.
bool respond(wxDialog* dialog, const wxString& label) {
    GtkWidget* widget = static_cast<GtkWidget*>(dialog->GetHandle());
    for (const auto& [name, response] : kResponses) {
        if (label != name) continue;
        if (!widget || !gtk_dialog_get_widget_for_response(widget, response)) return false;
        answeredBoxes.push_back(dialog);
        gtk_dialog_response(widget, response);
        return true;
    }
    return false;
}

struct ProcCall {
    VALUE proc;
    VALUE argument;
};

VALUE callProc(VALUE data) {
    const auto* call = reinterpret_cast<const ProcCall*>(data);
    return rb_funcall(call->proc, rb_intern("call"), 1, call->argument);
}

// Calls the proc without letting a Ruby exception jump over the toolkit's frames; false (with the error
// noted) when it raised.
bool protectedCall(VALUE proc, VALUE argument, VALUE& result, const std::string& what) {
    ProcCall call{proc, argument};
    int state = 0;
    result = rb_protect(callProc, reinterpret_cast<VALUE>(&call), &state);
    if (!state) return true;
    VALUE error = rb_errinfo();
    rb_set_errinfo(Qnil);
    VALUE message = rb_funcall(error, rb_intern("full_message"), 0);
    failures.push_back(what + ": " + std::string(RSTRING_PTR(message), size_t(RSTRING_LEN(message))));
    return false;
}

int answerId(VALUE answer) {
    if (!SYMBOL_P(answer)) return wxID_CANCEL;
    const std::string name = rb_id2name(SYM2ID(answer));
    if (name == "ok") return wxID_OK;
    if (name == "yes") return wxID_YES;
    if (name == "no") return wxID_NO;
    return wxID_CANCEL;
}

// Runs the proc once the dialog is on the screen and painted; a dialog the proc did not end is cancelled,
// so that nothing is ever left waiting.
void workShownDialog(wxDialog* dialog, VALUE proc, const std::string& title) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (alive(dialog) && !onScreen(dialog) && std::chrono::steady_clock::now() < limit) {
        pumpToolkit();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!waiting(dialog)) return;
    pumpUntilStill([dialog] { return dialogPicture(dialog); });
    VALUE ignored = Qnil;
    protectedCall(proc, rubyString(title), ignored, "the dialog " + title);
    rb_ary_delete(runningProcs, proc);
    // A native box that was answered ends once its own loop runs again, after this call.
    const bool answered =
        std::find(answeredBoxes.begin(), answeredBoxes.end(), dialog) != answeredBoxes.end();
    answeredBoxes.erase(std::remove(answeredBoxes.begin(), answeredBoxes.end(), dialog), answeredBoxes.end());
    if (waiting(dialog) && !answered) {
        failures.push_back("the dialog " + title + " was left open");
        if (nativeBox(dialog))
            gtk_dialog_response(static_cast<GtkWidget*>(dialog->GetHandle()), kDeleteResponse);
        else
            dialog->EndModal(wxID_CANCEL);
    }
}

class AnswerHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        // A file dialog passes here twice, once for itself and once for the dialog it is: the first pass
        // answered it.
        if (alive(dialog)) return wxID_NONE;
        const std::string title(dialog->GetTitle().utf8_str());
        dialogsSeen.push_back(title);
        if (!effectAnswers.empty()) return answerEffectDialog(dialog);
        if (NIL_P(dialogProcs) || RARRAY_LEN(dialogProcs) == 0) {
            failures.push_back("no answer for the dialog " + title);
            return wxID_CANCEL;
        }
        VALUE proc = rb_ary_shift(dialogProcs);
        // The proc works on the dialog while it answers; a dialog answered here never shows, and the
        // toolkit then does not report its end.
        openDialogs.push_back(dialog);
        VALUE answer = Qnil;
        const bool called = protectedCall(proc, rubyString(title), answer, "the dialog " + title);
        if (!called || !rb_obj_is_proc(answer)) {
            Exit(dialog);
            return called ? answerId(answer) : int(wxID_CANCEL);
        }
        rb_ary_push(runningProcs, answer);
        wxTheApp->CallAfter([dialog, answer, title] { workShownDialog(dialog, answer, title); });
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        openDialogs.erase(std::remove(openDialogs.begin(), openDialogs.end(), dialog), openDialogs.end());
    }

private:
    static int answerEffectDialog(wxDialog* dialog) {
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
    for (const Row& row : rows())
        rb_ary_push(list, rubyString(row.name->GetLabel()));
    return list;
}

// The names of the rows the list shows selected, in the selection's colour.
VALUE selectedRows(VALUE) {
    pump();
    VALUE list = rb_ary_new();
    for (const Row& row : rows())
        if (row.panel->GetBackgroundColour() == wxColour(140, 180, 220))
            rb_ary_push(list, rubyString(row.name->GetLabel()));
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

// The commands a click would find enabled at this moment: the tooltips of the enabled tools and the labels of
// the window's enabled buttons, read as they stand, without turning the loop or updating them first.
VALUE commandsNow(VALUE) {
    VALUE list = rb_ary_new();
    for (const auto& [bar, tool] : tools())
        if (bar->GetToolEnabled(tool->GetId()) && !tool->GetShortHelp().empty())
            rb_ary_push(list, rubyString(tool->GetShortHelp()));
    walk(requireFrame(), [&](wxWindow* w) {
        if (auto* button = dynamic_cast<wxButton*>(w))
            if (button->IsEnabled()) rb_ary_push(list, rubyString(button->GetLabelText()));
    });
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

void registerHook() {
    if (hook) return;
    hook = new AnswerHook;
    hook->Register();
}

VALUE answerEffect(VALUE, VALUE family, VALUE title) {
    registerHook();
    effectAnswers.emplace_back(NIL_P(family) ? wxString() : fromRuby(family),
                               NIL_P(title) ? wxString() : fromRuby(title));
    return Qnil;
}

VALUE seenDialogs(VALUE) {
    VALUE list = rb_ary_new();
    for (const std::string& title : dialogsSeen)
        rb_ary_push(list, rb_utf8_str_new(title.data(), long(title.size())));
    return list;
}

wxStaticText* labelIn(wxWindow* root, const wxString& wanted) {
    wxStaticText* text = nullptr;
    walk(root, [&](wxWindow* w) {
        auto* t = wxDynamicCast(w, wxStaticText);
        if (!text && t && t->GetLabel() == wanted) text = t;
    });
    if (!text) rb_raise(rb_eRuntimeError, "no field %s", static_cast<const char*>(wanted.utf8_str()));
    return text;
}

// The control of the class on the same line as the label, nearest to it.
template <class Control> Control* beside(wxWindow* root, VALUE label) {
    const wxString wanted = fromRuby(label);
    wxStaticText* text = labelIn(root, wanted);
    const int centre = text->GetScreenRect().GetTop() + text->GetSize().y / 2;
    Control* best = nullptr;
    int distance = 1 << 30;
    walk(root, [&](wxWindow* w) {
        auto* c = dynamic_cast<Control*>(w);
        if (!c || !w->IsShown()) return;
        const wxRect r = w->GetScreenRect();
        const int d = std::abs(r.GetTop() + r.GetHeight() / 2 - centre);
        if (d < distance) best = c, distance = d;
    });
    if (!best || distance > std::max(text->GetSize().y, 12))
        rb_raise(rb_eRuntimeError, "no control beside %s", static_cast<const char*>(wanted.utf8_str()));
    return best;
}

// The text field on the same line as the label in the parameter panel.
wxTextCtrl* field(VALUE label) {
    wxWindow* panel = findByName(requireFrame(), "OrvParamsPanel");
    if (!panel) rb_raise(rb_eRuntimeError, "no parameter panel");
    return beside<wxTextCtrl>(panel, label);
}

VALUE fieldValue(VALUE, VALUE label) {
    pump();
    return rubyString(field(label)->GetValue());
}

VALUE click(wxButton* button);

// The parameter panel's controls on the label's line, right of it, from left to right.
std::vector<wxWindow*> besideOnLine(VALUE label) {
    wxWindow* panel = findByName(requireFrame(), "OrvParamsPanel");
    if (!panel) rb_raise(rb_eRuntimeError, "no parameter panel");
    const wxRect text = labelIn(panel, fromRuby(label))->GetScreenRect();
    const int centre = text.GetTop() + text.GetHeight() / 2;
    std::vector<wxWindow*> found;
    walk(panel, [&](wxWindow* w) {
        const wxRect r = w->GetScreenRect();
        if (w->IsShownOnScreen() && w->GetChildren().empty() && r.x >= text.GetRight() &&
            std::abs(r.GetTop() + r.GetHeight() / 2 - centre) <= std::max(text.GetHeight(), 12))
            found.push_back(w);
    });
    std::sort(found.begin(), found.end(),
              [](wxWindow* a, wxWindow* b) { return a->GetScreenRect().x < b->GetScreenRect().x; });
    return found;
}

// Presses the index-th button right of the label in the panel (an image layer's "File name" has its pictures,
// Browse and Clear).
VALUE pressBeside(VALUE, VALUE label, VALUE index) {
    std::vector<wxButton*> buttons;
    for (wxWindow* w : besideOnLine(label))
        if (auto* b = wxDynamicCast(w, wxButton)) buttons.push_back(b);
    const long n = NUM2LONG(index);
    if (n < 0 || size_t(n) >= buttons.size()) rb_raise(rb_eRuntimeError, "no such button beside the field");
    return click(buttons[size_t(n)]);
}

// A left click on the first control right of the label that is no button or text (a colour swatch).
VALUE clickBeside(VALUE, VALUE label) {
    for (wxWindow* w : besideOnLine(label)) {
        if (wxDynamicCast(w, wxButton) || wxDynamicCast(w, wxTextCtrl)) continue;
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.SetEventObject(w);
            event.SetPosition(wxPoint(w->GetSize().x / 2, w->GetSize().y / 2));
            w->GetEventHandler()->ProcessEvent(event);
        }
        pump();
        return Qtrue;
    }
    rb_raise(rb_eRuntimeError, "nothing to click beside the field");
    return Qfalse;
}

// Tells the other windows of this title that the user went elsewhere, as a click outside them would.
VALUE deactivate(VALUE, VALUE title) {
    const wxString wanted = fromRuby(title);
    int count = 0;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* top = wxDynamicCast(window, wxTopLevelWindow);
        if (!top || top == frame() || !top->IsShown() || top->GetTitle() != wanted) continue;
        wxActivateEvent event(wxEVT_ACTIVATE, false, top->GetId());
        event.SetEventObject(top);
        top->GetEventHandler()->ProcessEvent(event);
        ++count;
    }
    pump();
    return INT2NUM(count);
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
// The toolkit places windows in logical pixels; the screen has the scale factor's times as many.
wxImage grab(wxWindow* window) {
    window->Refresh();
    window->Update();
    pump();
    const wxSize size = window->GetClientSize();
    Display* display = gdk_x11_get_default_xdisplay();
    if (!display || size.x <= 0 || size.y <= 0) return wxImage();
    const double scale = window->GetContentScaleFactor();
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    return screenpixels::read(display, wxRect(wxPoint(int(origin.x * scale), int(origin.y * scale)),
                                              wxSize(int(size.x * scale), int(size.y * scale))));
}

VALUE capture(VALUE, VALUE path) {
    wxImage image = grab(requireFrame());
    if (!image.IsOk()) return Qfalse;
    image.AddHandler(new wxPNGHandler);
    return image.SaveFile(fromRuby(path), wxBITMAP_TYPE_PNG) ? Qtrue : Qfalse;
}

// The top-level window with this title that is on the screen; the layer-stack window without a title.
wxWindow* topLevel(int argc, VALUE* argv) {
    if (argc == 0 || NIL_P(argv[0])) return requireFrame();
    const wxString wanted = fromRuby(argv[0]);
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* top = wxDynamicCast(window, wxTopLevelWindow))
            if (top->IsShown() && top->GetTitle() == wanted) return top;
    rb_raise(rb_eRuntimeError, "no window %s", static_cast<const char*>(wanted.utf8_str()));
}

// The gauge's value as it shows it: a native gauge says it; the themed one is read from its painted bar,
// the share of its width in the bar colour. The layer-stack window's gauge, or that of the window titled.
VALUE gauge(int argc, VALUE* argv, VALUE) {
    pump();
    wxWindow* window = findByName(topLevel(argc, argv), "gauge");
    if (!window) rb_raise(rb_eRuntimeError, "no gauge");
    if (auto* native = wxDynamicCast(window, wxGauge)) return INT2NUM(native->GetValue());
    const wxImage image = grab(window);
    if (!image.IsOk()) return INT2NUM(-1);
    const int y = image.GetHeight() / 2;
    // The window's gauge has its theme's bar colour; another window's gauge is read by the colour at the
    // start of its bar, when that differs from the colour at its end (an empty or a full bar reads 0).
    unsigned char bar[3] = {60, 120, 60};
    if (argc > 0 && !NIL_P(argv[0])) {
        const int first = 3, last = image.GetWidth() - 4;
        bar[0] = image.GetRed(first, y), bar[1] = image.GetGreen(first, y), bar[2] = image.GetBlue(first, y);
        if (std::abs(bar[0] - image.GetRed(last, y)) + std::abs(bar[1] - image.GetGreen(last, y)) +
                std::abs(bar[2] - image.GetBlue(last, y)) <
            24)
            return INT2NUM(0);
    }
    int filled = 0;
    for (int x = 0; x < image.GetWidth(); ++x)
        filled += std::abs(image.GetRed(x, y) - bar[0]) < 8 && std::abs(image.GetGreen(x, y) - bar[1]) < 8 &&
                  std::abs(image.GetBlue(x, y) - bar[2]) < 8;
    return INT2NUM(int(100.0 * filled / image.GetWidth() + 0.5));
}

VALUE rubyRect(const wxRect& r) {
    return rb_ary_new_from_args(4, INT2NUM(r.x), INT2NUM(r.y), INT2NUM(r.width), INT2NUM(r.height));
}

// The part of the window that shows on the screen: its rectangle, cut by those of the windows around it.
wxRect visibleRect(wxWindow* window) {
    wxRect rect = window->GetScreenRect();
    for (wxWindow* w = window->GetParent(); w; w = w->IsTopLevel() ? nullptr : w->GetParent())
        rect.Intersect(wxRect(w->ClientToScreen(wxPoint(0, 0)), w->GetClientSize()));
    return rect;
}

// The panel that holds the selected layer's parameter panel, and scrolls it when it does not fit.
wxWindow* panelHost() {
    wxWindow* panel = findByName(requireFrame(), "OrvParamsPanel");
    if (!panel) rb_raise(rb_eRuntimeError, "no parameter panel");
    return panel->GetParent();
}

// A rectangle on the screen, as [x, y, width, height]: "screen" is the work area of the screen the window
// is on, "window" the window, "panel" the part of the parameter panel in sight; any other name is a window
// of that name or a check box with that label, of which the part in sight is given.
VALUE partRect(VALUE, VALUE name) {
    pump();
    wxFrame* f = requireFrame();
    const wxString wanted = fromRuby(name);
    if (wanted == "screen") {
        const int index = wxDisplay::GetFromWindow(f);
        return rubyRect(wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetClientArea());
    }
    if (wanted == "window") return rubyRect(f->GetScreenRect());
    if (wanted == "panel") return rubyRect(visibleRect(panelHost()));
    wxWindow* found = findByName(f, wanted);
    walk(f, [&](wxWindow* w) {
        auto* box = wxDynamicCast(w, wxCheckBox);
        if (!found && box && box->GetLabelText() == wanted) found = box;
    });
    if (!found) rb_raise(rb_eRuntimeError, "no part %s", static_cast<const char*>(wanted.utf8_str()));
    return rubyRect(visibleRect(found));
}

// The whole rectangles of the parameter panel's controls on the screen, in sight or scrolled away.
VALUE panelControls(VALUE) {
    pump();
    VALUE list = rb_ary_new();
    walk(findByName(requireFrame(), "OrvParamsPanel"), [&](wxWindow* w) {
        if (w->GetChildren().empty() && w->IsShownOnScreen()) rb_ary_push(list, rubyRect(w->GetScreenRect()));
    });
    return list;
}

// The parameter panel's shown captions as [text, x, y, width, height, height of a line of their font].
VALUE panelCaptions(VALUE) {
    pump();
    VALUE list = rb_ary_new();
    walk(findByName(requireFrame(), "OrvParamsPanel"), [&](wxWindow* w) {
        auto* caption = wxDynamicCast(w, wxStaticText);
        if (!caption || !caption->IsShownOnScreen()) return;
        const wxRect r = caption->GetScreenRect();
        rb_ary_push(list, rb_ary_new_from_args(6, rb_str_new_cstr(caption->GetLabel().utf8_str()),
                                               INT2NUM(r.x), INT2NUM(r.y), INT2NUM(r.width),
                                               INT2NUM(r.height), INT2NUM(caption->GetCharHeight())));
    });
    return list;
}

// The themed scroll bar shown beside the scrolled window; null when none is in sight.
wxWindow* barBeside(wxWindow* scrolled) {
    const wxRect beside = scrolled->GetScreenRect();
    wxWindow* bar = nullptr;
    walk(requireFrame(), [&](wxWindow* w) {
        const wxRect r = w->GetScreenRect();
        if (w->GetName() == "scrollBar" && w->IsShown() && r.y < beside.GetBottom() &&
            r.GetBottom() > beside.y)
            bar = w;
    });
    return bar;
}

// Clicks the parameter panel's scroll bar this many times at its lower end (a positive count) or its upper
// end, each click a page that way; a panel that fits has no bar in sight and stays as it is.
VALUE scrollPanel(VALUE, VALUE clicks) {
    wxWindow* bar = barBeside(panelHost());
    if (!bar) return Qfalse;
    const int count = NUM2INT(clicks);
    const wxPoint at(bar->GetClientSize().x / 2, count > 0 ? bar->GetClientSize().y - 1 : 0);
    for (int i = 0; i < std::abs(count); ++i)
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent click(type);
            click.SetEventObject(bar);
            click.SetPosition(at);
            click.SetLeftDown(type == wxEVT_LEFT_DOWN);
            bar->GetEventHandler()->ProcessEvent(click);
        }
    pump();
    return Qtrue;
}

// The scrolled window "panel" (the parameter panel's holder) or "effectsList".
wxWindow* scrolledPart(VALUE name) {
    const wxString wanted = fromRuby(name);
    wxWindow* window = wanted == "panel" ? panelHost() : findByName(requireFrame(), wanted);
    if (!window || !dynamic_cast<wxScrollHelperBase*>(window))
        rb_raise(rb_eRuntimeError, "no scrolled window %s", static_cast<const char*>(wanted.utf8_str()));
    return window;
}

// How far the scrolled window is scrolled and where its themed bar shows the thumb: a hash with "view", the
// view's top in the window's pixels, "bar", the bar's [x, y, width, height] on the screen, and "thumb", the
// [top, height] of the thumb as the screen shows it in the bar (nil without a bar or a thumb in sight). The
// thumb is the run of the bar's rows painted lighter than its background, read in a column clear of the
// track line down the bar's middle.
VALUE scrollState(VALUE, VALUE name) {
    pump();
    wxWindow* window = scrolledPart(name);
    auto* helper = dynamic_cast<wxScrollHelperBase*>(window);
    int x = 0, y = 0, unitX = 0, unitY = 0;
    helper->GetViewStart(&x, &y);
    helper->GetScrollPixelsPerUnit(&unitX, &unitY);
    VALUE result = rb_hash_new();
    rb_hash_aset(result, rb_str_new_cstr("view"), INT2NUM(y * unitY));
    VALUE thumb = Qnil;
    wxWindow* bar = barBeside(window);
    rb_hash_aset(result, rb_str_new_cstr("bar"), bar ? rubyRect(bar->GetScreenRect()) : Qnil);
    const wxImage image = bar ? grab(bar) : wxImage();
    if (image.IsOk() && image.GetWidth() > 2) {
        const int column = 1;
        const auto brightness = [&](int row) {
            return image.GetRed(column, row) + image.GetGreen(column, row) + image.GetBlue(column, row);
        };
        int darkest = 3 * 255, lightest = 0;
        for (int row = 0; row < image.GetHeight(); ++row)
            darkest = std::min(darkest, brightness(row)), lightest = std::max(lightest, brightness(row));
        int top = -1, height = 0;
        for (int row = 0, start = -1; row <= image.GetHeight(); ++row) {
            const bool lit = row < image.GetHeight() && lightest - darkest > 3 * 20 &&
                             brightness(row) > (darkest + lightest) / 2;
            if (lit && start < 0) start = row;
            if (!lit && start >= 0) {
                if (row - start > height) top = start, height = row - start;
                start = -1;
            }
        }
        if (height > 0) thumb = rb_ary_new_from_args(2, INT2NUM(top), INT2NUM(height));
    }
    rb_hash_aset(result, rb_str_new_cstr("thumb"), thumb);
    return result;
}

// The toolkit's scroll event, as GTK 3 lays it out (a public structure it cannot change).
struct SmoothScroll {
    int type;
    GdkWindow* window;
    signed char sendEvent;
    unsigned time;
    double x, y;
    unsigned state;
    int direction;
    _GdkDevice* device;
    double xRoot, yRoot;
    double deltaX, deltaY;
    unsigned isStop : 1;
};
constexpr int kScrollEvent = 31;
constexpr int kSmoothDirection = 4;

// One notch of a smooth wheel (a delta of 1, down for a positive one) over the window under the pointer.
void postSmoothScroll(int screenX, int screenY, double delta) {
    _GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    int x = 0, y = 0;
    GdkWindow* window = gdk_device_get_window_at_position(pointer, &x, &y);
    if (!window) rb_raise(rb_eRuntimeError, "no window under the pointer at %d, %d", screenX, screenY);
    _GdkEvent* event = gdk_event_new(kScrollEvent);
    auto* scroll = reinterpret_cast<SmoothScroll*>(event);
    scroll->window = static_cast<GdkWindow*>(g_object_ref(window));
    scroll->x = x, scroll->y = y;
    scroll->xRoot = screenX, scroll->yRoot = screenY;
    scroll->direction = kSmoothDirection;
    scroll->deltaY = delta;
    gdk_event_set_device(event, pointer);
    gdk_event_set_source_device(event, pointer);
    gdk_event_put(event);
    gdk_event_free(event);
}

// Turns the mouse wheel over the point of the screen: the pointer moves there and the wheel turns this many
// notches, down for a positive count and up for a negative one, through the X server as a real mouse does
// (buttons 4 and 5), or, with smooth true, as a smooth-scrolling mouse does; then the toolkit is given the
// time to handle them and paint.
VALUE wheelAt(int argc, VALUE* argv, VALUE) {
    if (argc < 3 || argc > 4) rb_raise(rb_eArgError, "x, y, notches and an optional smooth flag");
    Display* display = gdk_x11_get_default_xdisplay();
    if (!display) rb_raise(rb_eRuntimeError, "no X display");
    const double scale = requireFrame()->GetContentScaleFactor();
    const int x = int(NUM2INT(argv[0]) * scale), y = int(NUM2INT(argv[1]) * scale);
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XSync(display, False);
    pumpUntilStill([] { return grab(requireFrame()); });
    const int count = NUM2INT(argv[2]);
    const bool smooth = argc > 3 && RTEST(argv[3]);
    for (int i = 0; i < std::abs(count); ++i)
        if (smooth)
            postSmoothScroll(x, y, count > 0 ? 1.0 : -1.0);
        else
            for (int press : {1, 0})
                XTestFakeButtonEvent(display, count > 0 ? 5 : 4, press, 0);
    XSync(display, False);
    pumpUntilStill([] { return grab(requireFrame()); });
    return Qnil;
}

// Moves the layer-stack window to this place on the screen, as a user drags it aside.
VALUE placeWindow(VALUE, VALUE x, VALUE y) {
    requireFrame()->Move(NUM2INT(x), NUM2INT(y));
    pump();
    return Qnil;
}

VALUE closeWindow(VALUE) {
    requireFrame()->Close(false);
    pump();
    return Qnil;
}

wxButton* buttonIn(wxWindow* root, const wxString& wanted, bool prefix) {
    wxButton* found = nullptr;
    walk(root, [&](wxWindow* w) {
        auto* b = wxDynamicCast(w, wxButton);
        if (found || !b || !b->IsShown()) return;
        const wxString label = b->GetLabelText();
        if (prefix ? label.StartsWith(wanted) : label == wanted) found = b;
    });
    if (!found) rb_raise(rb_eRuntimeError, "no button %s", static_cast<const char*>(wanted.utf8_str()));
    return found;
}

// A click on the button, as the toolkit reports it; a disabled button refuses it.
VALUE click(wxButton* button) {
    if (!button->IsEnabled()) return Qfalse;
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
    pump();
    return Qtrue;
}

// The layer-stack window's button whose label starts with the text (the preset button names its preset).
VALUE pressButton(VALUE, VALUE prefix) {
    return click(buttonIn(requireFrame(), fromRuby(prefix), true));
}

VALUE buttonLabel(VALUE, VALUE prefix) {
    pump();
    return rubyString(buttonIn(requireFrame(), fromRuby(prefix), true)->GetLabelText());
}

// A button of another window, found by the window's title and the button's label.
VALUE pressIn(VALUE, VALUE title, VALUE label) {
    VALUE argv[] = {title};
    return click(buttonIn(topLevel(1, argv), fromRuby(label), false));
}

// The titles of the windows on the screen besides the layer-stack window.
VALUE windowTitles(VALUE) {
    pump();
    VALUE list = rb_ary_new();
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* top = wxDynamicCast(window, wxTopLevelWindow))
            if (top->IsShown() && top != frame()) rb_ary_push(list, rubyString(top->GetTitle()));
    return list;
}

// The part of the screen that the mapped windows cover (the host's view and every window of ours).
wxRect coveredArea(Display* display) {
    XSync(display, False);
    const Window root = DefaultRootWindow(display);
    Window parent = 0, unused = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &unused, &parent, &children, &count)) return wxRect();
    XWindowAttributes screen;
    XGetWindowAttributes(display, root, &screen);
    wxRect covered;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable || a.width < 8 ||
            a.height < 8)
            continue;
        const wxRect r(a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width);
        covered = covered.IsEmpty() ? r : covered.Union(r);
    }
    if (children) XFree(children);
    return covered.Intersect(wxRect(0, 0, screen.width, screen.height));
}

// A digest of what the layer-stack window shows on the screen and where, or with true of what the mapped
// windows show: equal digests a frame apart say that it is laid out and painted.
VALUE looks(int argc, VALUE* argv, VALUE) {
    wxImage image;
    wxRect rect;
    if (argc > 0 && RTEST(argv[0])) {
        Display* display = gdk_x11_get_default_xdisplay();
        if (!display) rb_raise(rb_eRuntimeError, "no X display");
        rect = coveredArea(display);
        image = screenpixels::read(display, rect);
    } else {
        wxFrame* window = requireFrame();
        image = grab(window);
        rect = window->GetScreenRect();
    }
    std::string bytes(reinterpret_cast<const char*>(&rect), sizeof rect);
    if (image.IsOk())
        bytes.append(reinterpret_cast<const char*>(image.GetData()),
                     size_t(image.GetWidth()) * size_t(image.GetHeight()) * 3);
    return ULL2NUM(std::hash<std::string>{}(bytes));
}

// What the user sees, the part of the screen the mapped windows cover, saved as a picture.
VALUE captureScreen(VALUE, VALUE path) {
    Display* display = gdk_x11_get_default_xdisplay();
    if (!display || coveredArea(display).IsEmpty()) return Qfalse;
    pumpUntilStill([display] { return screenpixels::read(display, coveredArea(display)); });
    const wxRect covered = coveredArea(display);
    wxImage image = screenpixels::read(display, covered);
    if (!image.IsOk()) return Qfalse;
    image.AddHandler(new wxPNGHandler);
    return image.SaveFile(fromRuby(path), wxBITMAP_TYPE_PNG) ? Qtrue : Qfalse;
}

VALUE answerDialog(VALUE) {
    registerHook();
    if (!rb_block_given_p()) rb_raise(rb_eArgError, "a block answers the dialog");
    rb_ary_push(dialogProcs, rb_block_proc());
    return Qnil;
}

VALUE dialogFailures(VALUE) {
    VALUE list = rb_ary_new();
    for (const std::string& text : failures)
        rb_ary_push(list, rb_utf8_str_new(text.data(), long(text.size())));
    failures.clear();
    return list;
}

// The dialog the script is answering: the innermost one that opened and has not ended.
wxDialog* dialog() {
    if (openDialogs.empty()) rb_raise(rb_eRuntimeError, "no dialog is open");
    return openDialogs.back();
}

// A native box as it is on the screen, its frame included.
wxImage grabNative(wxDialog* box) {
    GtkWidget* widget = static_cast<GtkWidget*>(box->GetHandle());
    GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
    Display* display = gdk_x11_get_default_xdisplay();
    if (!window || !display) return wxImage();
    int x = 0, y = 0;
    gdk_window_get_origin(window, &x, &y);
    const int scale = gdk_window_get_scale_factor(window);
    return screenpixels::read(display, wxRect(x * scale, y * scale, gdk_window_get_width(window) * scale,
                                              gdk_window_get_height(window) * scale));
}

// The library does not know the size of the native dialogs.
wxImage dialogPicture(wxDialog* dialog) {
    return nativeBox(dialog) || wxDynamicCast(dialog, wxFileDialog) ? grabNative(dialog) : grab(dialog);
}

VALUE dialogCapture(VALUE, VALUE path) {
    // A change the script made (a file chooser's folder) reaches the screen over a few turns.
    wxDialog* shown = dialog();
    pumpUntilStill([shown] { return dialogPicture(shown); });
    wxImage image = dialogPicture(shown);
    if (!image.IsOk()) return Qfalse;
    image.AddHandler(new wxPNGHandler);
    return image.SaveFile(fromRuby(path), wxBITMAP_TYPE_PNG) ? Qtrue : Qfalse;
}

// A native dialog has no buttons of the library: it is answered with the response of its button.
// A window of the dialog on the screen: the static text with this label, or the window of this name, or,
// with a count of levels, the window that many levels around it. Its whole rectangle and the part of it
// in sight, as {whole: [x, y, width, height], visible: [...]}; "dialog" is the dialog itself.
VALUE dialogPart(int argc, VALUE* argv, VALUE) {
    if (argc < 1 || argc > 2) rb_raise(rb_eArgError, "a label and an optional count of levels");
    pump();
    wxDialog* current = dialog();
    const wxString wanted = fromRuby(argv[0]);
    wxWindow* found = wanted == "dialog" ? current : nullptr;
    walk(current, [&](wxWindow* w) {
        auto* text = wxDynamicCast(w, wxStaticText);
        if (!found && text && text->GetLabel() == wanted) found = text;
    });
    if (!found) found = findByName(current, wanted);
    if (!found) rb_raise(rb_eRuntimeError, "no part %s", static_cast<const char*>(wanted.utf8_str()));
    for (int up = argc > 1 ? NUM2INT(argv[1]) : 0; up > 0 && found->GetParent() && found != current; --up)
        found = found->GetParent();
    VALUE part = rb_hash_new();
    rb_hash_aset(part, ID2SYM(rb_intern("whole")), rubyRect(found->GetScreenRect()));
    rb_hash_aset(part, ID2SYM(rb_intern("visible")), rubyRect(visibleRect(found)));
    return part;
}

// The work area of the screen the dialog is on.
VALUE dialogScreen(VALUE) {
    const int index = wxDisplay::GetFromWindow(dialog());
    return rubyRect(wxDisplay(index == wxNOT_FOUND ? 0u : unsigned(index)).GetClientArea());
}

VALUE dialogPress(VALUE, VALUE label) {
    wxDialog* current = dialog();
    const wxString wanted = fromRuby(label);
    if (nativeBox(current) || wxDynamicCast(current, wxFileDialog)) {
        if (!respond(current, wanted))
            rb_raise(rb_eRuntimeError, "no button %s", static_cast<const char*>(wanted.utf8_str()));
        pump();
        return Qtrue;
    }
    return click(buttonIn(current, wanted, false));
}

// Types the text into the field beside the label; the field reports each change as typing does.
VALUE dialogType(VALUE, VALUE label, VALUE text) {
    beside<wxTextCtrl>(dialog(), label)->SetValue(fromRuby(text));
    pump();
    return Qnil;
}

VALUE dialogText(VALUE, VALUE label) {
    pump();
    return rubyString(beside<wxTextCtrl>(dialog(), label)->GetValue());
}

// Picks the item in the list beside the label (a choice or a read-only combo box).
VALUE dialogChoose(VALUE, VALUE label, VALUE item) {
    const wxString wanted = fromRuby(item);
    if (auto* combo = dynamic_cast<wxComboBox*>(beside<wxControlWithItems>(dialog(), label))) {
        const int index = combo->FindString(wanted);
        if (index == wxNOT_FOUND)
            rb_raise(rb_eRuntimeError, "no item %s", static_cast<const char*>(wanted.utf8_str()));
        combo->SetSelection(index);
        wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
        event.SetEventObject(combo);
        event.SetInt(index);
        combo->GetEventHandler()->ProcessEvent(event);
    } else if (auto* list = dynamic_cast<wxChoice*>(beside<wxControlWithItems>(dialog(), label))) {
        if (list->FindString(wanted) == wxNOT_FOUND)
            rb_raise(rb_eRuntimeError, "no item %s", static_cast<const char*>(wanted.utf8_str()));
        choose(list, wanted);
    } else {
        rb_raise(rb_eRuntimeError, "no list beside the label");
    }
    pump();
    return Qnil;
}

// Ticks or clears the check box with the label, as a click does.
VALUE dialogCheck(VALUE, VALUE label, VALUE value) {
    const wxString wanted = fromRuby(label);
    wxCheckBox* box = nullptr;
    walk(dialog(), [&](wxWindow* w) {
        auto* c = wxDynamicCast(w, wxCheckBox);
        if (!box && c && c->GetLabelText() == wanted) box = c;
    });
    if (!box) rb_raise(rb_eRuntimeError, "no check box %s", static_cast<const char*>(wanted.utf8_str()));
    box->SetValue(RTEST(value));
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(RTEST(value) ? 1 : 0);
    box->GetEventHandler()->ProcessEvent(event);
    pump();
    return Qnil;
}

// A press of the mouse on the text, as on a row of a list drawn from panels.
VALUE dialogClick(VALUE, VALUE text) {
    wxStaticText* label = labelIn(dialog(), fromRuby(text));
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetEventObject(label);
    down.SetId(label->GetId());
    down.SetPosition(wxPoint(2, 2));
    label->GetEventHandler()->ProcessEvent(down);
    pump();
    return Qnil;
}

// Selects exactly the rows with these texts in the dialog's list.
VALUE dialogSelectRows(VALUE, VALUE names) {
    wxDataViewListCtrl* list = nullptr;
    walk(dialog(), [&](wxWindow* w) {
        if (!list) list = wxDynamicCast(w, wxDataViewListCtrl);
    });
    if (!list) rb_raise(rb_eRuntimeError, "no list of rows");
    list->UnselectAll();
    for (long i = 0; i < RARRAY_LEN(names); ++i) {
        const wxString wanted = fromRuby(rb_ary_entry(names, i));
        bool found = false;
        for (unsigned row = 0; row < unsigned(list->GetItemCount()); ++row)
            if (list->GetTextValue(row, 0) == wanted) list->SelectRow(row), found = true;
        if (!found) rb_raise(rb_eRuntimeError, "no row %s", static_cast<const char*>(wanted.utf8_str()));
    }
    pump();
    return Qnil;
}

// The file a file dialog answers with, and the file type it was set to.
VALUE dialogSetPath(VALUE, VALUE path) {
    auto* files = wxDynamicCast(dialog(), wxFileDialog);
    if (!files) rb_raise(rb_eRuntimeError, "not a file dialog");
    files->SetPath(fromRuby(path));
    pump();
    return Qnil;
}

// The path the file dialog would answer now: the toolkit's chooser takes a path given to it only once it
// has read the folder.
VALUE dialogPath(VALUE) {
    auto* files = wxDynamicCast(dialog(), wxFileDialog);
    if (!files) rb_raise(rb_eRuntimeError, "not a file dialog");
    pump();
    return rubyString(files->GetPath());
}

VALUE dialogSetFilter(VALUE, VALUE index) {
    auto* files = wxDynamicCast(dialog(), wxFileDialog);
    if (!files) rb_raise(rb_eRuntimeError, "not a file dialog");
    files->SetFilterIndex(NUM2INT(index));
    return Qnil;
}

VALUE dialogFilter(VALUE) {
    auto* files = wxDynamicCast(dialog(), wxFileDialog);
    if (!files) rb_raise(rb_eRuntimeError, "not a file dialog");
    return INT2NUM(files->GetFilterIndex());
}

VALUE dialogMessage(VALUE) {
    auto* box = wxDynamicCast(dialog(), wxMessageDialog);
    if (!box) rb_raise(rb_eRuntimeError, "not a message box");
    return rubyString(box->GetMessage());
}

// Where a text field shows its text: [x of its first character, x of its end, the field's width], in the
// field's pixels; a text wider than the field starts left of 0 when its end is in sight.
VALUE textView(wxTextCtrl* text) {
    pump();
    int x = 0, y = 0;
    gtk_entry_get_layout_offsets(static_cast<GtkWidget*>(text->GetHandle()), &x, &y);
    const int width = text->GetTextExtent(text->GetValue()).x;
    return rb_ary_new_from_args(3, INT2NUM(x), INT2NUM(x + width), INT2NUM(text->GetSize().x));
}

VALUE fieldView(VALUE, VALUE label) {
    return textView(field(label));
}

VALUE dialogFieldView(VALUE, VALUE label) {
    return textView(beside<wxTextCtrl>(dialog(), label));
}

// Where a row of the effects list lies on the screen, as [x, y, width, height] under "row", "name" and
// "icon", with the effects list's visible area under "list".
VALUE rowRects(VALUE, VALUE name) {
    pump();
    const Row row = requireRow(name);
    wxWindow* icon = nullptr;
    for (wxWindow* child : row.panel->GetChildren())
        if (wxDynamicCast(child, wxStaticBitmap)) icon = child;
    if (!icon) rb_raise(rb_eRuntimeError, "the row has no icon");
    wxWindow* list = findByName(requireFrame(), "effectsList");
    VALUE result = rb_hash_new();
    rb_hash_aset(result, rb_str_new_cstr("row"), rubyRect(row.panel->GetScreenRect()));
    rb_hash_aset(result, rb_str_new_cstr("name"), rubyRect(row.name->GetScreenRect()));
    rb_hash_aset(result, rb_str_new_cstr("icon"), rubyRect(icon->GetScreenRect()));
    rb_hash_aset(result, rb_str_new_cstr("list"),
                 rubyRect(wxRect(list->ClientToScreen(wxPoint(0, 0)), list->GetClientSize())));
    return result;
}

// Where the text field beside the label lies on the screen (its holder, for a themed field), and the
// right end of the parameter panel's rows: [x, y, width, height, right end].
VALUE fieldRect(VALUE, VALUE label) {
    wxTextCtrl* text = field(label);
    wxWindow* panel = findByName(requireFrame(), "OrvParamsPanel");
    wxWindow* shown = text->GetParent() != panel ? text->GetParent() : text;
    int right = 0;
    walk(panel, [&](wxWindow* w) {
        if (w != panel && w->IsShown() && w->GetParent() == panel)
            right = std::max(right, w->GetScreenRect().GetRight());
    });
    const wxRect r = shown->GetScreenRect();
    return rb_ary_new_from_args(5, INT2NUM(r.x), INT2NUM(r.y), INT2NUM(r.width), INT2NUM(r.height),
                                INT2NUM(right));
}

// The window of this name on the same line as the label in the parameter panel ("slider", "check", or
// "panel" for a themed choice), or the label itself without a name.
wxWindow* panelPartBeside(VALUE label, const wxString& name) {
    wxWindow* panel = findByName(requireFrame(), "OrvParamsPanel");
    if (!panel) rb_raise(rb_eRuntimeError, "no parameter panel");
    const wxString wanted = fromRuby(label);
    wxStaticText* text = labelIn(panel, wanted);
    if (name.empty()) return text;
    const wxRect line = text->GetScreenRect();
    wxWindow* found = nullptr;
    walk(panel, [&](wxWindow* w) {
        const wxRect r = w->GetScreenRect();
        if (!found && w->GetName() == name && w->IsShown() && r.y < line.GetBottom() &&
            r.GetBottom() > line.y)
            found = w;
    });
    if (!found)
        rb_raise(rb_eRuntimeError, "no %s beside %s", static_cast<const char*>(name.utf8_str()),
                 static_cast<const char*>(wanted.utf8_str()));
    return found;
}

wxWindow* sliderBeside(VALUE label) {
    return panelPartBeside(label, "slider");
}

// Where a part of the parameter panel lies on the screen, as [x, y, width, height]: the label, or the
// window of the name on the label's line.
VALUE panelPartRect(int argc, VALUE* argv, VALUE) {
    if (argc < 1 || argc > 2) rb_raise(rb_eArgError, "a label and an optional window name");
    pump();
    return rubyRect(panelPartBeside(argv[0], argc > 1 ? fromRuby(argv[1]) : wxString())->GetScreenRect());
}

// The slider's parts as the screen shows them, in screen pixels from its top left corner: a hash with its
// "size" [width, height] and "parts", one [left, top, width, height] for each run of columns painted lighter
// than its background (the low arrow, the thumb and the high arrow; parts that touch make one run).
VALUE sliderParts(VALUE, VALUE label) {
    pump();
    const wxImage image = grab(sliderBeside(label));
    if (!image.IsOk()) rb_raise(rb_eRuntimeError, "the slider is not on the screen");
    const auto light = [&](int x, int y) {
        return image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) >
               image.GetRed(0, 0) + image.GetGreen(0, 0) + image.GetBlue(0, 0) + 3 * 40;
    };
    VALUE parts = rb_ary_new();
    int start = -1, top = image.GetHeight(), bottom = -1;
    for (int x = 0; x <= image.GetWidth(); ++x) {
        int columnTop = image.GetHeight(), columnBottom = -1;
        for (int y = 0; x < image.GetWidth() && y < image.GetHeight(); ++y)
            if (light(x, y)) columnTop = std::min(columnTop, y), columnBottom = y;
        if (columnBottom >= 0) {
            if (start < 0) start = x;
            top = std::min(top, columnTop), bottom = std::max(bottom, columnBottom);
        } else if (start >= 0) {
            rb_ary_push(parts, rb_ary_new_from_args(4, INT2NUM(start), INT2NUM(top), INT2NUM(x - start),
                                                    INT2NUM(bottom - top + 1)));
            start = -1, top = image.GetHeight(), bottom = -1;
        }
    }
    VALUE result = rb_hash_new();
    rb_hash_aset(result, rb_str_new_cstr("size"),
                 rb_ary_new_from_args(2, INT2NUM(image.GetWidth()), INT2NUM(image.GetHeight())));
    rb_hash_aset(result, rb_str_new_cstr("parts"), parts);
    return result;
}

// Moves the pointer to the point of the screen through the X server, as a real mouse does.
VALUE movePointer(VALUE, VALUE x, VALUE y) {
    Display* display = gdk_x11_get_default_xdisplay();
    if (!display) rb_raise(rb_eRuntimeError, "no X display");
    const double scale = requireFrame()->GetContentScaleFactor();
    XTestFakeMotionEvent(display, -1, int(NUM2INT(x) * scale), int(NUM2INT(y) * scale), 0);
    XSync(display, False);
    pumpUntilStill([] { return grab(requireFrame()); });
    return Qnil;
}

// A key pressed and let go through the X server, as a keyboard does, with Shift held for a true `shift`;
// the key is an X key name ("Tab", "Down", "Return", "Escape", "Home", ...).
// Without a window manager no window is given the X input focus: it goes to the dialog being answered,
// else to a pop-up of the window's controls that is up (the colour picker), else to the layer-stack window,
// as a window manager gives it to the window that opened last.
Display* giveKeys() {
    Display* display = gdk_x11_get_default_xdisplay();
    if (!display) rb_raise(rb_eRuntimeError, "no X display");
    wxWindow* top = openDialogs.empty() ? static_cast<wxWindow*>(requireFrame()) : openDialogs.back();
    if (openDialogs.empty())
        for (wxWindow* window : wxTopLevelWindows)
            if (window != frame() && window->IsShown() && window->GetParent() &&
                wxGetTopLevelParent(window->GetParent()) == frame())
                top = window;
    if (GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(top->GetHandle())))
        XSetInputFocus(display, gdk_x11_window_get_xid(window), RevertToParent, CurrentTime);
    XSync(display, False);
    return display;
}

VALUE pressKey(int argc, VALUE* argv, VALUE) {
    if (argc < 1 || argc > 2) rb_raise(rb_eArgError, "a key name and an optional shift flag");
    Display* display = giveKeys();
    const KeySym symbol = XStringToKeysym(StringValueCStr(argv[0]));
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    if (!code) rb_raise(rb_eArgError, "no key %s", StringValueCStr(argv[0]));
    const bool shift = argc > 1 && RTEST(argv[1]);
    const KeyCode shiftCode = XKeysymToKeycode(display, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(display, shiftCode, 1, 0);
    XTestFakeKeyEvent(display, code, 1, 0);
    XTestFakeKeyEvent(display, code, 0, 0);
    if (shift) XTestFakeKeyEvent(display, shiftCode, 0, 0);
    XSync(display, False);
    pumpUntilStill([display] { return screenpixels::read(display, coveredArea(display)); });
    return Qnil;
}

// The screen's pixels in the rectangle [x, y, width, height] of the toolkit's coordinates, row by row, as
// [red, green, blue] each; at scale 2 each pixel of the coordinates is two by two of the screen's.
VALUE screenPixels(VALUE, VALUE rect) {
    pump();
    Display* display = gdk_x11_get_default_xdisplay();
    if (!display) rb_raise(rb_eRuntimeError, "no X display");
    const double scale = requireFrame()->GetContentScaleFactor();
    const wxRect r(int(NUM2INT(rb_ary_entry(rect, 0)) * scale), int(NUM2INT(rb_ary_entry(rect, 1)) * scale),
                   int(NUM2INT(rb_ary_entry(rect, 2)) * scale), int(NUM2INT(rb_ary_entry(rect, 3)) * scale));
    const wxImage image = screenpixels::read(display, r);
    VALUE list = rb_ary_new();
    for (int y = 0; image.IsOk() && y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            rb_ary_push(list,
                        rb_ary_new_from_args(3, INT2NUM(image.GetRed(x, y)), INT2NUM(image.GetGreen(x, y)),
                                             INT2NUM(image.GetBlue(x, y))));
    return list;
}

// Where the first tool of a toolbar lies on the screen, found by its tooltip: the square of the toolbar's
// height at its start, as GTK lays out a toolbar's tools from its start, each as high as the toolbar.
VALUE firstToolRect(VALUE, VALUE tooltip) {
    pump();
    const wxString wanted = fromRuby(tooltip);
    for (const auto& [bar, tool] : tools()) {
        if (tool->GetShortHelp() != wanted) continue;
        if (bar->GetToolPos(tool->GetId()) != 0)
            rb_raise(rb_eRuntimeError, "%s is not the first tool",
                     static_cast<const char*>(wanted.utf8_str()));
        const wxSize size = bar->GetClientSize();
        return rubyRect(wxRect(bar->ClientToScreen(wxPoint(0, 0)), wxSize(size.y, size.y)));
    }
    rb_raise(rb_eRuntimeError, "no tool %s", static_cast<const char*>(wanted.utf8_str()));
}

// The window's captions as the screen shows them: [text, [x, y, width, height] of the part of them in
// sight], for every shown static text and check box with a label; a check box's part is its label's, right
// of its box.
VALUE windowCaptions(VALUE) {
    pump();
    VALUE list = rb_ary_new();
    walk(requireFrame(), [&](wxWindow* w) {
        auto* text = wxDynamicCast(w, wxStaticText);
        auto* box = wxDynamicCast(w, wxCheckBox);
        if ((!text && !box) || !w->IsShownOnScreen()) return;
        const wxString label = text ? text->GetLabelText() : box->GetLabelText();
        wxRect r = visibleRect(w);
        if (box) r.SetLeft(r.x + w->GetSize().y);
        if (label.empty() || r.width <= 0 || r.height <= 0) return;
        rb_ary_push(list, rb_ary_new_from_args(2, rubyString(label), rubyRect(r)));
    });
    return list;
}

// The window with the keyboard focus: [its class, its name, its label, its [x, y, width, height]], nil
// when none of the library's windows has it.
VALUE focusedWindow(VALUE) {
    Display* display = giveKeys();
    pumpUntilStill([display] { return screenpixels::read(display, coveredArea(display)); });
    wxWindow* focus = wxWindow::FindFocus();
    // A modal dialog that the server has given no focus event yet still has the widget its keys go to.
    if (!focus && !openDialogs.empty())
        if (GtkWidget* widget =
                gtk_window_get_focus(static_cast<GtkWidget*>(openDialogs.back()->GetHandle())))
            walk(openDialogs.back(), [&](wxWindow* w) {
                auto* handle = static_cast<GtkWidget*>(w->GetHandle());
                if (w != openDialogs.back() && handle &&
                    (handle == widget || gtk_widget_is_ancestor(widget, handle)))
                    focus = w;
            });
    if (!focus) return Qnil;
    return rb_ary_new_from_args(4, rubyString(focus->GetClassInfo()->GetClassName()),
                                rubyString(focus->GetName()), rubyString(focus->GetLabel()),
                                rubyRect(focus->GetScreenRect()));
}

// A click on the parameter panel's button with this label on the same line as the caption.
VALUE pressPanelButton(VALUE, VALUE caption, VALUE label) {
    pump();
    wxWindow* panel = findByName(requireFrame(), "OrvParamsPanel");
    if (!panel) rb_raise(rb_eRuntimeError, "no parameter panel");
    const wxRect line = labelIn(panel, fromRuby(caption))->GetScreenRect();
    const wxString wanted = fromRuby(label);
    wxButton* found = nullptr;
    walk(panel, [&](wxWindow* w) {
        auto* b = wxDynamicCast(w, wxButton);
        const wxRect r = w->GetScreenRect();
        if (!found && b && b->IsShown() && b->GetLabelText() == wanted && r.y < line.GetBottom() &&
            r.GetBottom() > line.y)
            found = b;
    });
    if (!found) rb_raise(rb_eRuntimeError, "no button %s", static_cast<const char*>(wanted.utf8_str()));
    return click(found);
}

// The list beside the label in the dialog: {shown: the chosen item's text, tip: its tooltip, items: [...]}.
VALUE dialogList(VALUE, VALUE label) {
    pump();
    auto* list = beside<wxControlWithItems>(dialog(), label);
    VALUE items = rb_ary_new();
    for (unsigned i = 0; i < list->GetCount(); ++i)
        rb_ary_push(items, rubyString(list->GetString(i)));
    VALUE result = rb_hash_new();
    rb_hash_aset(result, ID2SYM(rb_intern("shown")), rubyString(list->GetStringSelection()));
    rb_hash_aset(result, ID2SYM(rb_intern("tip")), rubyString(list->GetToolTipText()));
    rb_hash_aset(result, ID2SYM(rb_intern("items")), items);
    return result;
}

} // namespace

extern "C" __attribute__((visibility("default"))) void Init_limnex_window_driver() {
    VALUE module = rb_define_module("LimnexWindow");
    rb_define_module_function(module, "shown?", RUBY_METHOD_FUNC(shown), 0);
    rb_define_module_function(module, "rows", RUBY_METHOD_FUNC(rowNames), 0);
    rb_define_module_function(module, "select", RUBY_METHOD_FUNC(selectRow), 1);
    rb_define_module_function(module, "selected", RUBY_METHOD_FUNC(selectedRows), 0);
    rb_define_module_function(module, "toggle_visibility", RUBY_METHOD_FUNC(toggleVisibility), 1);
    rb_define_module_function(module, "enabled_tools", RUBY_METHOD_FUNC(enabledTools), 0);
    rb_define_module_function(module, "press", RUBY_METHOD_FUNC(pressTool), 1);
    rb_define_module_function(module, "commands_now", RUBY_METHOD_FUNC(commandsNow), 0);
    rb_define_module_function(module, "answer_effect", RUBY_METHOD_FUNC(answerEffect), 2);
    rb_define_module_function(module, "dialogs", RUBY_METHOD_FUNC(seenDialogs), 0);
    rb_define_module_function(module, "field", RUBY_METHOD_FUNC(fieldValue), 1);
    rb_define_module_function(module, "enter", RUBY_METHOD_FUNC(enterValue), 2);
    rb_define_module_function(module, "press_beside", RUBY_METHOD_FUNC(pressBeside), 2);
    rb_define_module_function(module, "click_beside", RUBY_METHOD_FUNC(clickBeside), 1);
    rb_define_module_function(module, "deactivate", RUBY_METHOD_FUNC(deactivate), 1);
    rb_define_module_function(module, "capture", RUBY_METHOD_FUNC(capture), 1);
    rb_define_module_function(module, "looks", RUBY_METHOD_FUNC(looks), -1);
    rb_define_module_function(module, "gauge", RUBY_METHOD_FUNC(gauge), -1);
    rb_define_module_function(module, "close", RUBY_METHOD_FUNC(closeWindow), 0);
    rb_define_module_function(module, "place", RUBY_METHOD_FUNC(placeWindow), 2);
    rb_define_module_function(module, "rect", RUBY_METHOD_FUNC(partRect), 1);
    rb_define_module_function(module, "panel_controls", RUBY_METHOD_FUNC(panelControls), 0);
    rb_define_module_function(module, "captions", RUBY_METHOD_FUNC(panelCaptions), 0);
    rb_define_module_function(module, "scroll_panel", RUBY_METHOD_FUNC(scrollPanel), 1);
    rb_define_module_function(module, "press_button", RUBY_METHOD_FUNC(pressButton), 1);
    rb_define_module_function(module, "button_label", RUBY_METHOD_FUNC(buttonLabel), 1);
    rb_define_module_function(module, "press_in", RUBY_METHOD_FUNC(pressIn), 2);
    rb_define_module_function(module, "windows", RUBY_METHOD_FUNC(windowTitles), 0);
    rb_define_module_function(module, "capture_screen", RUBY_METHOD_FUNC(captureScreen), 1);
    rb_define_module_function(module, "answer_dialog", RUBY_METHOD_FUNC(answerDialog), 0);
    rb_define_module_function(module, "failures", RUBY_METHOD_FUNC(dialogFailures), 0);
    rb_define_module_function(module, "slider_parts", RUBY_METHOD_FUNC(sliderParts), 1);
    rb_define_module_function(module, "field_view", RUBY_METHOD_FUNC(fieldView), 1);
    rb_define_module_function(module, "row_rects", RUBY_METHOD_FUNC(rowRects), 1);
    rb_define_module_function(module, "field_rect", RUBY_METHOD_FUNC(fieldRect), 1);
    rb_define_module_function(module, "scroll_state", RUBY_METHOD_FUNC(scrollState), 1);
    rb_define_module_function(module, "panel_rect", RUBY_METHOD_FUNC(panelPartRect), -1);
    rb_define_module_function(module, "wheel", RUBY_METHOD_FUNC(wheelAt), -1);
    rb_define_module_function(module, "pointer", RUBY_METHOD_FUNC(movePointer), 2);
    rb_define_module_function(module, "key", RUBY_METHOD_FUNC(pressKey), -1);
    rb_define_module_function(module, "focus", RUBY_METHOD_FUNC(focusedWindow), 0);
    rb_define_module_function(module, "pixels", RUBY_METHOD_FUNC(screenPixels), 1);
    rb_define_module_function(module, "window_captions", RUBY_METHOD_FUNC(windowCaptions), 0);
    rb_define_module_function(module, "first_tool_rect", RUBY_METHOD_FUNC(firstToolRect), 1);
    rb_define_module_function(module, "press_panel", RUBY_METHOD_FUNC(pressPanelButton), 2);

    // The dialog being answered, for the procs given to answer_dialog.
    VALUE current = rb_define_module("LimnexDialog");
    rb_define_module_function(current, "capture", RUBY_METHOD_FUNC(dialogCapture), 1);
    rb_define_module_function(current, "press", RUBY_METHOD_FUNC(dialogPress), 1);
    rb_define_module_function(current, "part", RUBY_METHOD_FUNC(dialogPart), -1);
    rb_define_module_function(current, "screen", RUBY_METHOD_FUNC(dialogScreen), 0);
    rb_define_module_function(current, "type", RUBY_METHOD_FUNC(dialogType), 2);
    rb_define_module_function(current, "text", RUBY_METHOD_FUNC(dialogText), 1);
    rb_define_module_function(current, "choose", RUBY_METHOD_FUNC(dialogChoose), 2);
    rb_define_module_function(current, "check", RUBY_METHOD_FUNC(dialogCheck), 2);
    rb_define_module_function(current, "click", RUBY_METHOD_FUNC(dialogClick), 1);
    rb_define_module_function(current, "select_rows", RUBY_METHOD_FUNC(dialogSelectRows), 1);
    rb_define_module_function(current, "path=", RUBY_METHOD_FUNC(dialogSetPath), 1);
    rb_define_module_function(current, "path", RUBY_METHOD_FUNC(dialogPath), 0);
    rb_define_module_function(current, "filter=", RUBY_METHOD_FUNC(dialogSetFilter), 1);
    rb_define_module_function(current, "filter", RUBY_METHOD_FUNC(dialogFilter), 0);
    rb_define_module_function(current, "message", RUBY_METHOD_FUNC(dialogMessage), 0);
    rb_define_module_function(current, "field_view", RUBY_METHOD_FUNC(dialogFieldView), 1);
    rb_define_module_function(current, "list", RUBY_METHOD_FUNC(dialogList), 1);

    dialogProcs = rb_ary_new();
    rb_gc_register_address(&dialogProcs);
    runningProcs = rb_ary_new();
    rb_gc_register_address(&runningProcs);
}
