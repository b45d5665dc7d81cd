// The product's extension with a Ruby module through which a script starts batch and animation renders as
// the window's commands would, watches the renderers, and answers their dialogs through a dialog hook.
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "engine/RenderTimes.h"
#include "host/Extension.h"
#include "host/ExtensionModel.h"
#include "host/RubyCall.h"
#include "render/AnimationRenderer.h"
#include "ui/AnimationDialog.h"
#include "ui/BatchDialog.h"
#include "ui/LayerStackFrame.h"
#include "ui/ProgressFrame.h"

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Answers not yet given, oldest first. setAnswers replaces the whole queue and AnswerHook::Enter
// takes from its front. Like shownDialogs it lives as long as the process, so entries left over
// from one script step are still there for the next.
std::deque<std::string> answers;
// Notes of the dialogs in the order they came up, kept until takeDialogs hands them to the script
// and clears them.
std::vector<std::string> shownDialogs;

// Answers each modal dialog with the next queued answer ("yes", "no", "ok", "cancel", or a folder for the
// folder dialog); with none queued, OK and Yes. Every dialog is noted with its caption and text.
class AnswerHook : public wxModalDialogHook {
protected:
    // The toolkit calls this before it shows a modal dialog, and any result but wxID_NONE is taken
    // as the dialog's own without showing it. Each path here returns a real button id, so a render
    // never waits for a user.
    int Enter(wxDialog* dialog) override {
        std::string answer;
        // Each dialog of any kind uses up one answer, so the queue needs one entry per dialog, in
        // the order they come up. An empty string works like no answer and passes a dialog over
        // with its default.
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (wxDirDialog* folder = dynamic_cast<wxDirDialog*>(dialog)) {
            // The toolkit's folder dialog tells its path only once it was shown.
            shownDialogs.push_back("folder: " + std::string(folder->GetMessage().utf8_str()));
            // This has to come before the path is set, or the word "cancel" would itself be taken
            // for a folder.
            if (answer == "cancel") return wxID_CANCEL;
            // The toolkit's own SetPath only moves the folder shown; the base's is the answer.
            if (!answer.empty()) folder->wxDirDialogBase::SetPath(wxString::FromUTF8(answer.c_str()));
            return wxID_OK;
        }
        // Only "cancel" makes a difference for these two; "no" counts as OK here.
        if (dynamic_cast<AnimationDialog*>(dialog) || dynamic_cast<BatchDialog*>(dialog)) {
            // The render dialogs confirm what the stack holds.
            shownDialogs.push_back("dialog: " + std::string(dialog->GetTitle().utf8_str()));
            return answer == "cancel" ? wxID_CANCEL : wxID_OK;
        }
        // Stays 0 for a dialog that is not a wxMessageDialog, so an empty answer then gives
        // wxID_OK.
        long style = 0;
        if (wxMessageDialog* message = dynamic_cast<wxMessageDialog*>(dialog)) {
            shownDialogs.push_back(std::string(message->GetTitle().utf8_str()) + ": " +
                                   std::string(message->GetMessage().utf8_str()));
            style = message->GetMessageDialogStyle();
        }
        if (answer == "no") return wxID_NO;
        if (answer == "cancel") return wxID_CANCEL;
        // The condition is the whole "style or yes" part. With no answer, a box with Yes and No
        // gives wxID_YES and a box with OK alone gives wxID_OK; "ok" on a Yes/No box also gives
        // wxID_YES, because the style is enough.
        return (style & wxYES_NO) || answer == "yes" ? wxID_YES : wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

// Null when there is no extension or its model is not an ExtensionModel; renderer and window turn
// that null into a type error. The pointer is not kept between calls: each one goes through
// init_model again.
ExtensionModel* productModel() {
    return theExtension() ? dynamic_cast<ExtensionModel*>(theExtension()->init_model()) : nullptr;
}

// The model keeps ownership, so the pointer is fetched for each use and not stored. Throws without
// a model or for another kind, which is why the callers run inside rbx::boundary.
limnex::batch_renderer_t* renderer(VALUE kind) {
    ExtensionModel* model = productModel();
    if (!model) throw rbx::type_error("No model object");
    std::string name;
    // Going through to_s accepts a string as well as a symbol. The functions that use SYM2ID, such
    // as progressWindow and commandId, need a symbol.
    rbx::toString(rb_funcall(kind, rb_intern("to_s"), 0), name);
    if (name == "batch") return model->m_batchRenderer.get();
    if (name == "animation") return model->m_animationRenderer.get();
    throw rbx::type_error("Expected :batch or :animation");
}

// A Ruby hash of integers, booleans, strings and integer arrays as a parameter map.
kt::parameter_map_t parameters(VALUE hash) {
    kt::parameter_map_t map;
    VALUE keys = rb_funcall(hash, rb_intern("keys"), 0);
    for (long i = 0; i < RARRAY_LEN(keys); ++i) {
        VALUE key = rb_ary_entry(keys, i);
        VALUE value = rb_hash_aref(hash, key);
        std::string name, text;
        rbx::toString(key, name);
        long long number = 0;
        // The type of the Ruby value decides the type stored in the map. An array element that
        // toInt turns down is left out, so the list can be shorter than the array, and an empty
        // array gives an empty list. A value no branch takes leaves its key out of the map.
        if (RB_TYPE_P(value, T_ARRAY)) {
            std::vector<int> list;
            for (long j = 0; j < RARRAY_LEN(value); ++j)
                if (rbx::toInt(rb_ary_entry(value, j), number)) list.push_back(int(number));
            map[name] = list;
        } else if (value == Qtrue || value == Qfalse) {
            map[name] = value == Qtrue;
        } else if (RB_TYPE_P(value, T_STRING) && rbx::toString(value, text)) {
            map[name] = text;
        } else if (rbx::toInt(value, number)) {
            // Integers are held as int, so a script has to stay within the range of int.
            map[name] = int(number);
        }
    }
    return map;
}

VALUE render(VALUE, VALUE kind, VALUE hash, VALUE width, VALUE height) {
    return rbx::boundary([&]() -> VALUE {
        long long w = 0, h = 0;
        // Checked before the renderer is asked for anything, so a call with wrong arguments starts
        // nothing and uses up no dialog answer.
        if (!RB_TYPE_P(hash, T_HASH) || !rbx::toInt(width, w) || !rbx::toInt(height, h))
            throw rbx::type_error("Expected a hash and a size");
        renderer(kind)->render(parameters(hash), int(w), int(h));
        // Whether a run is under way once render has returned, which lets the script tell a
        // started render from one that ended before it began.
        return renderer(kind)->running() ? Qtrue : Qfalse;
    });
}

VALUE state(VALUE, VALUE kind) {
    // The script gets the bare number of the state, so renumbering the enumeration changes what it
    // has to compare with.
    return rbx::boundary([&]() -> VALUE { return INT2FIX(int(renderer(kind)->state())); });
}

VALUE stop(VALUE, VALUE kind) {
    return rbx::boundary([&]() -> VALUE {
        renderer(kind)->stop();
        return Qtrue;
    });
}

VALUE failedFiles(VALUE, VALUE kind) {
    return rbx::boundary([&]() -> VALUE {
        VALUE list = rb_ary_new();
        for (const std::string& file : renderer(kind)->failedFiles())
            rb_ary_push(list, rbx::utf8(file));
        return list;
    });
}

// [shown, the progress bar's value in tenths of a percent, title] of the renderer's progress window.
VALUE progressWindow(VALUE, VALUE kind) {
    return rbx::boundary([&]() -> VALUE {
        // Both renderers use the same frame class, so the title is what tells their windows apart.
        // The titles are repeated in progressText and pressCancel; if one changes in the window,
        // it must change in all three or the window is no longer found.
        AnimationProgressFrame* frame = nullptr;
        for (wxWindow* window : wxTopLevelWindows)
            if (AnimationProgressFrame* candidate = dynamic_cast<AnimationProgressFrame*>(window))
                if (candidate->GetTitle() == (std::string(rb_id2name(SYM2ID(kind))) == "batch"
                                                  ? "Batch Progress"
                                                  : "Animation Progress"))
                    frame = candidate;
        // Nil means that no such window exists; a window that exists but is hidden gives false as
        // the first element instead.
        if (!frame) return Qnil;
        VALUE result = rb_ary_new();
        rb_ary_push(result, frame->IsShown() ? Qtrue : Qfalse);
        rb_ary_push(result, INT2FIX(frame->progressValue()));
        return result;
    });
}

// The line of the renderer's progress window that says what is being done.
VALUE progressText(VALUE, VALUE kind) {
    return rbx::boundary([&]() -> VALUE {
        // Any symbol other than :batch looks for the animation's window. A hidden window is read
        // too, since only class and title are compared.
        const wxString title =
            std::string(rb_id2name(SYM2ID(kind))) == "batch" ? "Batch Progress" : "Animation Progress";
        for (wxWindow* window : wxTopLevelWindows)
            if (AnimationProgressFrame* frame = dynamic_cast<AnimationProgressFrame*>(window))
                if (frame->GetTitle() == title)
                    return rbx::utf8(std::string(frame->m_status->GetLabelText().utf8_str()));
        return Qnil;
    });
}

// Presses the Cancel button of the renderer's progress window.
VALUE pressCancel(VALUE, VALUE kind) {
    return rbx::boundary([&]() -> VALUE {
        const wxString title =
            std::string(rb_id2name(SYM2ID(kind))) == "batch" ? "Batch Progress" : "Animation Progress";
        for (wxWindow* window : wxTopLevelWindows)
            if (dynamic_cast<AnimationProgressFrame*>(window) &&
                static_cast<wxTopLevelWindow*>(window)->GetTitle() == title)
                for (wxWindow* child : window->GetChildren())
                    if (wxButton* button = dynamic_cast<wxButton*>(child)) {
                        // The event carries the button's id and the button itself, as a real click
                        // does, so handlers that look at either work. ProcessWindowEvent runs them
                        // before it returns. True tells that a button was found, not that a
                        // handler took the event.
                        wxCommandEvent press(wxEVT_BUTTON, button->GetId());
                        press.SetEventObject(button);
                        button->ProcessWindowEvent(press);
                        return Qtrue;
                    }
        return Qfalse;
    });
}

// Throws instead of returning null, so callers can use the result directly. The model keeps
// ownership of the window.
limnex::LayerStackFrame* window() {
    ExtensionModel* model = productModel();
    if (!model || !model->m_layerStackFrame) throw rbx::type_error("No layer-stack window");
    return model->m_layerStackFrame.get();
}

int commandId(VALUE kind) {
    const std::string name = rb_id2name(SYM2ID(kind));
    if (name == "batch") return limnex::wxID_batch;
    if (name == "animation") return limnex::wxID_animation;
    throw rbx::type_error("Expected :batch or :animation");
}

// The window's command, as its tool sends it.
VALUE command(VALUE, VALUE kind) {
    return rbx::boundary([&]() -> VALUE {
        // Handled within this call, including any modal dialogs it brings up, which AnswerHook
        // answers. The command is sent whether or not it is enabled; commandEnabled tells that
        // separately.
        wxCommandEvent event(wxEVT_MENU, commandId(kind));
        event.SetEventObject(window());
        window()->GetEventHandler()->ProcessEvent(event);
        return Qtrue;
    });
}

// Whether the window's update-UI handler enables the command now.
VALUE commandEnabled(VALUE, VALUE kind) {
    return rbx::boundary([&]() -> VALUE {
        // Nothing here applies the result to the tool; the handler's decision is only read back
        // from the event.
        wxUpdateUIEvent event(commandId(kind));
        event.SetEventObject(window());
        window()->GetEventHandler()->ProcessEvent(event);
        return event.GetEnabled() ? Qtrue : Qfalse;
    });
}

VALUE windowShown(VALUE) {
    return rbx::boundary([&]() -> VALUE { return window()->IsShown() ? Qtrue : Qfalse; });
}

VALUE presetLabel(VALUE) {
    return rbx::boundary(
        [&]() -> VALUE { return rbx::utf8(std::string(window()->m_presetButton->GetLabel().utf8_str())); });
}

// Lays the hash's values over the stack's settings, as an earlier session would have left them.
VALUE setStackParameters(VALUE, VALUE hash) {
    return rbx::boundary([&]() -> VALUE {
        const boost::shared_ptr<limnex::LayerStack> stack = productModel()->m_layerStack;
        // The whole map is read, changed and set again, so settings the hash does not name keep
        // their values. With a=1 and b=2 in the stack, a hash of b=3 leaves a=1 and b=3.
        kt::parameter_map_t merged = stack->getParameters();
        for (const auto& entry : parameters(hash))
            merged[entry.first] = entry.second;
        stack->setParameters(merged);
        return Qtrue;
    });
}

VALUE stackParameter(VALUE, VALUE key) {
    return rbx::boundary([&]() -> VALUE {
        std::string name, value;
        rbx::toString(key, name);
        if (!kt::get_param(name.c_str(), productModel()->m_layerStack->getParameters(), value)) return Qnil;
        return rbx::utf8(value);
    });
}

VALUE videosFolder(VALUE) {
    return rbx::boundary([]() -> VALUE {
        // The cast is not checked at run time; it holds because the module's Init function creates
        // an Extension.
        return rbx::utf8(static_cast<Extension*>(theExtension())->m_videosFolder.string());
    });
}

VALUE setAnswers(VALUE, VALUE list) {
    return rbx::boundary([&]() -> VALUE {
        // Assigning answers drops whatever an earlier step left unused, so old answers cannot
        // reach new dialogs.
        answers.clear();
        for (long i = 0; i < RARRAY_LEN(list); ++i) {
            std::string text;
            rbx::toString(rb_ary_entry(list, i), text);
            answers.push_back(text);
        }
        return Qtrue;
    });
}

VALUE takeDialogs(VALUE) {
    return rbx::boundary([]() -> VALUE {
        VALUE list = rb_ary_new();
        for (const std::string& text : shownDialogs)
            rb_ary_push(list, rbx::utf8(text));
        // Cleared after the copy, so the next call tells only of dialogs that came up since this
        // one.
        shownDialogs.clear();
        return list;
    });
}

// The window's Stop button: the processor stops its run.
VALUE stopProcessor(VALUE) {
    return rbx::boundary([]() -> VALUE {
        productModel()->m_layerProcessor->stop();
        return Qtrue;
    });
}

VALUE processorState(VALUE) {
    return rbx::boundary([]() -> VALUE { return INT2FIX(productModel()->m_layerProcessor->getState()); });
}

// The host-window control as the Windows build has it: disables nest, and the host's windows are enabled
// again only when every disable has had its enable.
int disables = 0;

// Init installs this as the extension's window hook. An enable without a disable before it is
// ignored, so the count stays at 0 or above. After two disables and one enable the count is 1, and
// hostWindowEnabled still says false.
void controlHostWindows(bool enable) {
    if (!enable)
        ++disables;
    else if (disables > 0)
        --disables;
}

VALUE hostWindowEnabled(VALUE) {
    return rbx::boundary([]() -> VALUE { return disables == 0 ? Qtrue : Qfalse; });
}

VALUE renderingsFolder(VALUE) {
    return rbx::boundary([]() -> VALUE {
        return rbx::utf8(static_cast<Extension*>(theExtension())->m_renderingsFolder.string());
    });
}

// [stack, capture, drawing, saving] seconds since the last reset, for the render benchmark.
VALUE renderTimes(VALUE) {
    return rbx::boundary([]() -> VALUE {
        const limnex::RenderTimes& times = limnex::RenderTimes::current();
        // The script tells the values apart by position alone, so their order must stay as it is.
        VALUE list = rb_ary_new();
        for (double seconds : {times.stack, times.capture, times.drawing, times.saving})
            rb_ary_push(list, DBL2NUM(seconds));
        return list;
    });
}

VALUE resetRenderTimes(VALUE) {
    return rbx::boundary([]() -> VALUE {
        limnex::RenderTimes::current().reset();
        return Qtrue;
    });
}

// The toolkit keeps a pointer to a registered hook, so it has to be an object that outlives the
// dialogs.
AnswerHook hook;

} // namespace

// Ruby looks for an entry point named Init_ and the library's base name, unmangled and exported.
// Renaming the library means renaming this function.
extern "C" __attribute__((visibility("default"))) void Init_limnex_render_test_module() {
    rbx::boundary([]() -> VALUE {
        SketchUpExtension::m_instance.reset(new Extension);
        SketchUpExtension::m_instance->init_instance();
        SketchUpExtension::m_enableWindowsHook = &controlHostWindows;
        hook.Register();
        rbx::protect([&] {
            VALUE module = rb_define_module("LimnexRenderTest");
            // The last number is how many arguments the script passes. The C++ function takes one
            // more, the module itself as its first parameter, so a changed parameter list needs a
            // changed number here.
            rb_define_module_function(module, "render", render, 4);
            rb_define_module_function(module, "state", state, 1);
            rb_define_module_function(module, "stop", stop, 1);
            rb_define_module_function(module, "failed_files", failedFiles, 1);
            rb_define_module_function(module, "progress_window", progressWindow, 1);
            rb_define_module_function(module, "press_cancel", pressCancel, 1);
            rb_define_module_function(module, "progress_text", progressText, 1);
            // The name's ending lets a script write an assignment. Ruby gives such an expression
            // the assigned value, not what setAnswers returns.
            rb_define_module_function(module, "answers=", setAnswers, 1);
            rb_define_module_function(module, "dialogs", takeDialogs, 0);
            rb_define_module_function(module, "renderings_folder", renderingsFolder, 0);
            rb_define_module_function(module, "stop_processor", stopProcessor, 0);
            rb_define_module_function(module, "processor_state", processorState, 0);
            rb_define_module_function(module, "host_window_enabled", hostWindowEnabled, 0);
            rb_define_module_function(module, "videos_folder", videosFolder, 0);
            rb_define_module_function(module, "command", command, 1);
            rb_define_module_function(module, "command_enabled", commandEnabled, 1);
            rb_define_module_function(module, "window_shown", windowShown, 0);
            rb_define_module_function(module, "preset_label", presetLabel, 0);
            rb_define_module_function(module, "stack_parameters=", setStackParameters, 1);
            rb_define_module_function(module, "stack_parameter", stackParameter, 1);
            rb_define_module_function(module, "render_times", renderTimes, 0);
            rb_define_module_function(module, "reset_render_times", resetRenderTimes, 0);
        });
        return Qnil;
    });
}
