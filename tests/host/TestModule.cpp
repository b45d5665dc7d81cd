// The product's extension with model objects whose stored bytes a test sets from Ruby, and a trail of
// what the framework does to them, so that the registry and the storage can be watched from a script.
#include "base/crash_handler.h"
#include "engine/HostView.h"
#include "engine/Image.h"
#include "engine/InstalledImages.h"
#include "engine/Layer.h"
#include "engine/LayerFactory.h"
#include "engine/LayerProcessor.h"
#include "engine/LayerStack.h"
#include "host/Extension.h"
#include "host/ExtensionModel.h"
#include "host/LimnexTool.h"
#include "host/RubyCall.h"
#include "host/RubyHelpers.h"
#include "widgets/OrvGraphicLayout.h"

#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/string.h>

#include <boost/make_shared.hpp>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

namespace {

// The bytes that get_file_data adds for any PayloadModel, whichever model it belongs to; payload=
// replaces them. While they are empty, a write adds nothing.
std::vector<char> payload;

// Appends one line to the Ruby array in $limnex_trail, which is made on first use or after a
// script has set it to nil. Being held by a Ruby global, the array is not garbage collected. Ruby
// raises errors by longjmp, which skips C++ destructors, so the calls run inside rbx::protect.
void trail(const std::string& text) {
    rbx::protect([&] {
        VALUE list = rb_gv_get("$limnex_trail");
        if (NIL_P(list)) {
            list = rb_ary_new();
            rb_gv_set("$limnex_trail", list);
        }
        // The explicit length keeps zero bytes, which the stored data in a read line may hold.
        rb_ary_push(list, rb_str_new(text.data(), long(text.size())));
    });
}

// A model that was never saved has an empty title, so its lines carry Untitled instead.
std::string title(VALUE model) {
    std::string text;
    rbx::toString(rbx::call(model, "title"), text);
    return text.empty() ? "Untitled" : text;
}

// Set while a script calls the model's event members: the virtual operations they reach join the trail.
bool g_recordEvents = false;

std::string inspect(VALUE value) {
    std::string text;
    rbx::toString(rbx::call(value, "inspect"), text);
    return text;
}

// Joins the name and the inspected arguments with spaces, so on_element_added with 1 and 2 becomes
// "on_element_added 1 2". Outside a recording it returns before any argument is inspected, so
// ordinary host events do not fill the trail.
void event(const char* name, std::initializer_list<VALUE> arguments) {
    if (!g_recordEvents) return;
    std::string text = name;
    for (VALUE argument : arguments)
        text += " " + inspect(argument);
    trail(text);
}

// Takes the place of the product's model object and only reports. Outside a recording, its
// creation, saves, reads and writes are written with the model's title; during one, the event
// operations write their own name and arguments instead.
class PayloadModel : public SketchUpExtensionModel {
public:
    // The base part is built before m_title, so m_sketchupModel can be asked for its title here.
    // The title is kept so that later lines, down to the one from the destructor, carry the same
    // name even if a save renames the model.
    explicit PayloadModel(SketchUpExtension* extension)
        : SketchUpExtensionModel(extension), m_title(title(m_sketchupModel)) {
        trail("create " + m_title);
    }
    ~PayloadModel() override { trail("destroy " + m_title); }
    void init() override { trail("init " + m_title); }
    void cleanup() override { trail("cleanup " + m_title); }
    void on_save_model(VALUE model) override {
        // callEventMembers passes plain integers, so during a recording the line shows the
        // argument received; otherwise it shows the title.
        if (g_recordEvents) return event("on_save_model", {model});
        trail("save " + m_title);
    }
    void on_pre_save_model(VALUE model) override {
        if (g_recordEvents) return event("on_pre_save_model", {model});
        trail("presave " + m_title);
    }
    void on_delete_model(VALUE a) override { event("on_delete_model", {a}); }
    void on_active_path_changed(VALUE a) override { event("on_active_path_changed", {a}); }
    void on_erase_all(VALUE a) override { event("on_erase_all", {a}); }
    void on_explode(VALUE a) override { event("on_explode", {a}); }
    void on_transaction_abort(VALUE a) override { event("on_transaction_abort", {a}); }
    void on_transaction_commit(VALUE a) override { event("on_transaction_commit", {a}); }
    void on_transaction_empty(VALUE a) override { event("on_transaction_empty", {a}); }
    void on_transaction_redo(VALUE a) override { event("on_transaction_redo", {a}); }
    void on_transaction_start(VALUE a) override { event("on_transaction_start", {a}); }
    void on_transaction_undo(VALUE a) override { event("on_transaction_undo", {a}); }
    void on_element_added(VALUE a, VALUE b) override { event("on_element_added", {a, b}); }
    void on_element_modified(VALUE a, VALUE b) override { event("on_element_modified", {a, b}); }
    void on_element_removed(VALUE a, VALUE b) override { event("on_element_removed", {a, b}); }
    void on_active_section_plane_changed(VALUE a) override { event("on_active_section_plane_changed", {a}); }
    void on_layer_folder_changed(VALUE a, VALUE b) override { event("on_layer_folder_changed", {a, b}); }
    void on_material_change(VALUE a, VALUE b) override { event("on_material_change", {a, b}); }
    void on_material_remove(VALUE a, VALUE b) override { event("on_material_remove", {a, b}); }
    void on_shadow_info_changed(VALUE a, VALUE b) override { event("on_shadow_info_changed", {a, b}); }
    void on_rendering_options_changed(VALUE a, VALUE b) override {
        event("on_rendering_options_changed", {a, b});
    }
    void on_active_tool_changed(VALUE a, VALUE b, VALUE c) override {
        event("on_active_tool_changed", {a, b, c});
    }
    void on_tool_state_changed(VALUE a, VALUE b, VALUE c, VALUE d) override {
        event("on_tool_state_changed", {a, b, c, d});
    }
    void on_view_changed(VALUE a) override { event("on_view_changed", {a}); }
    void on_layer_changed(VALUE layers, VALUE layer) override {
        // This test has to come first: during a recording layer is the integer 2, which has no
        // name to ask for.
        if (g_recordEvents) return event("on_layer_changed", {layers, layer});
        std::string name;
        rbx::toString(rbx::call(layer, "name"), name);
        trail("layer " + name);
    }
    // The bytes go into the line as they are: abc read into an untitled model gives "read Untitled
    // abc".
    void set_file_data(const std::vector<char>& data) override {
        trail("read " + m_title + " " + std::string(data.begin(), data.end()));
    }
    void get_file_data(std::vector<char>& data) override {
        trail("write " + m_title);
        data.insert(data.end(), payload.begin(), payload.end());
    }

    std::string m_title;
};

// A layer that only keeps its parameters, for stacks made by scripts.
class StillLayer : public limnex::Layer {
public:
    // One class serves several type numbers. The base constructor is given the id alone, so the
    // type is set here.
    StillLayer(int id, int type) : Layer(id) { m_type = type; }
    int process(boost::shared_ptr<limnex::Image>&, int, int& steps) override {
        steps = 1;
        return limnex::LayerDone;
    }
};

// A layer of five passes over the view (type 9), each longer than the processor's frame budget so that a
// redraw runs one, and a run is under way for a while.
class PassesLayer : public limnex::Layer {
public:
    explicit PassesLayer(int id) : Layer(id) { m_type = 9; }
    int getRequiredSteps() const override { return 5; }
    int process(boost::shared_ptr<limnex::Image>& image, int step, int& steps) override {
        // Five passes of 60 ms make a run last at least 300 ms, during which a script can look at
        // its state.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        steps = 1;
        if (!image) initImageFromViewport(image, false, false, false);
        // Steps 0 to 3 ask for another call; step 4, where 4 + 1 equals 5, is the last.
        return step + 1 < getRequiredSteps() ? limnex::LayerAgain : limnex::LayerDone;
    }
};

// Layers that ask the host for another scene (type 12) or for a style and display options (type 14) on
// their first pass, and on the second report in the trail what the host then showed.
class HostRequestLayer : public limnex::Layer {
public:
    HostRequestLayer(int id, int type) : Layer(id) {
        m_type = type;
        if (type == 14) {
            m_parameters["shadows"] = true;
            m_parameters["axes"] = true;
            m_parameters["guides"] = true;
            m_parameters["section_cuts"] = false;
            m_parameters["display_section_planes"] = false;
        }
    }
    // A request is made by setting a field and returning LayerAgain, so that the processor calls
    // again with the next step, where the host is asked what it shows. Both passes have to run:
    // the first writes nothing to the trail, and the second is the one that takes the request
    // back.
    int process(boost::shared_ptr<limnex::Image>& image, int step, int& steps) override {
        steps = 1;
        // The processor ends a run that has no image, so the view is the image from the first pass on.
        if (!image) initImageFromViewport(image, false, false, false);
        if (step == 0) {
            if (m_type == 12)
                m_frameTime = getPageTime(2, true);
            else
                m_style = 1;
            return limnex::LayerAgain;
        }
        limnex::HostView* view = limnex::hostView();
        if (m_type == 12) {
            trail("scene " + std::to_string(view->selectedPage()));
            // The requested time is replaced by -1 so that the request does not outlast the
            // report; m_style is treated the same way below.
            m_frameTime = -1.0f;
        } else {
            std::string seen = "style " + view->selectedStyle();
            for (const char* key : {"DisplaySketchAxes", "HideConstructionGeometry", "DisplaySectionCuts",
                                    "DisplaySectionPlanes"})
                seen += std::string(" ") + key + "=" + (view->isDisplaying(key) ? "1" : "0");
            trail(seen + " DisplayShadows=" + (view->isDisplayingShadows() ? "1" : "0"));
            m_style = -1;
        }
        return limnex::LayerDone;
    }
};

// A tool that reports the host's callbacks in the trail.
class ProbeInstance : public SketchUpToolInstance {
public:
    ProbeInstance(SketchUpTool* tool, SketchUpExtensionModel* model) : SketchUpToolInstance(tool, model) {}
    void on_activate(VALUE) override { trail("activate"); }
    void on_deactivate(VALUE) override { trail("deactivate"); }
    void on_suspend(VALUE) override { trail("suspend"); }
    void on_resume(VALUE) override { trail("resume"); }
};

class ProbeTool : public SketchUpTool {
public:
    // The name is the key by which select_tool and tool_state find the tool. It has to be free,
    // since register_tool throws on a name already taken.
    ProbeTool() : SketchUpTool("Probe") {}
    SketchUpToolInstance* create_instance(SketchUpExtensionModel* model) override {
        return new ProbeInstance(this, model);
    }
};

// With LIMNEX_TEST_STACKS set the model objects are the product's, with a few layer types of our own.
class TestExtension : public Extension {
public:
    // The product's own setup runs first, and the test's tool and layer types are added after it.
    // register_tool takes the new tool over; a layer type is given as a function that builds a
    // layer from its id.
    void init() override {
        Extension::init();
        register_tool(new ProbeTool);
        // The type is captured by value because the function can be called after this loop
        // variable is gone.
        for (int type : {1, 5, 7})
            limnex::registerLayerType(type,
                                      [type](int id) { return boost::make_shared<StillLayer>(id, type); });
        limnex::registerLayerType(9, [](int id) { return boost::make_shared<PassesLayer>(id); });
        for (int type : {12, 14})
            limnex::registerLayerType(
                type, [type](int id) { return boost::make_shared<HostRequestLayer>(id, type); });
    }
    // Only the presence of the variable counts, so an empty value switches too. Without it the
    // object is a PayloadModel, and the functions that need the product's layer stack answer nil
    // or false.
    SketchUpExtensionModel* create_model() override {
        if (std::getenv("LIMNEX_TEST_STACKS")) return Extension::create_model();
        return new PayloadModel(this);
    }
    // The window itself is tested in-process; a script sees when it would be shown, or with
    // LIMNEX_TEST_WELCOME set gets the real one.
    void show_welcome(wxWindow* parent) override {
        // Written before the real window is opened, so the line is there while that window is
        // still up.
        trail("welcome");
        if (std::getenv("LIMNEX_TEST_WELCOME")) Extension::show_welcome(parent);
    }
};

SketchUpExtensionModel* activeObject() {
    return theExtension() ? theExtension()->init_model() : nullptr;
}

// Null also when the active object is a PayloadModel, which is not an ExtensionModel. So
// add_layer, layers, processor, planes and force_update have something to work on only when the
// model objects are the product's.
ExtensionModel* productModel() {
    return dynamic_cast<ExtensionModel*>(activeObject());
}

// Like the functions below, it works inside rbx::boundary, since a C++ exception must not travel
// through Ruby's own C frames. The first VALUE is the module it is called on. False covers a
// missing product model, an argument of the wrong kind and a type for which appendLayer gives no
// layer.
VALUE addLayer(VALUE, VALUE type, VALUE name) {
    return rbx::boundary([&]() -> VALUE {
        long long t = 0;
        std::string text;
        ExtensionModel* model = productModel();
        if (!model || !rbx::toInt(type, t) || !rbx::toString(name, text)) return Qfalse;
        boost::shared_ptr<limnex::Layer> layer = model->m_layerStack->appendLayer(int(t));
        if (!layer) return Qfalse;
        // The present parameters are taken, changed in the name alone and handed back whole, so
        // the layer's other values go back as they were.
        kt::parameter_map_t parameters = layer->getParameters();
        parameters["name"] = text;
        model->m_layerStack->setLayerParameters(layer->getId(), parameters);
        return Qtrue;
    });
}

// Answers one [type, id, name] entry per layer in the order of the stack's indexes. An empty array
// means an empty stack, nil that there is no product model.
VALUE layers(VALUE) {
    return rbx::boundary([]() -> VALUE {
        ExtensionModel* model = productModel();
        if (!model) return Qnil;
        VALUE list = rb_ary_new();
        for (int i = 0; i < model->m_layerStack->getLayerCount(); ++i) {
            boost::shared_ptr<limnex::Layer> layer = model->m_layerStack->getLayer(i);
            VALUE entry = rb_ary_new();
            rb_ary_push(entry, INT2FIX(layer->getType()));
            rb_ary_push(entry, INT2FIX(layer->getId()));
            rb_ary_push(entry, rbx::utf8(layer->getName()));
            rb_ary_push(list, entry);
        }
        return list;
    });
}

// [state, progress, status text] of the active model's processor.
VALUE processorState(VALUE) {
    return rbx::boundary([]() -> VALUE {
        ExtensionModel* model = productModel();
        if (!model) return Qnil;
        VALUE state = rb_ary_new();
        rb_ary_push(state, INT2FIX(model->m_layerProcessor->getState()));
        rb_ary_push(state, DBL2NUM(model->m_layerProcessor->getProgress()));
        rb_ary_push(state, rbx::utf8(model->m_layerProcessor->getStatusText()));
        return state;
    });
}

// The near and far planes of the projection the tool handed to the processor.
VALUE planes(VALUE) {
    return rbx::boundary([]() -> VALUE {
        ExtensionModel* model = productModel();
        if (!model) return Qnil;
        float nearPlane = 0, farPlane = 0;
        model->m_layerProcessor->getOpenGLPlanes(nearPlane, farPlane);
        VALUE result = rb_ary_new();
        // The planes are floats widened to Ruby's doubles, so a script should compare with a
        // tolerance: a near plane of 0.1 arrives as 0.10000000149011612.
        rb_ary_push(result, DBL2NUM(nearPlane));
        rb_ary_push(result, DBL2NUM(farPlane));
        return result;
    });
}

// The layer-stack window's Update command.
VALUE forceUpdate(VALUE) {
    return rbx::boundary([]() -> VALUE {
        ExtensionModel* model = productModel();
        if (!model) return Qfalse;
        // Both marks are set before the refresh, so that a redraw it brings finds the stack dirty
        // and the processor told to update.
        model->m_layerStack->makeDirty(true);
        model->m_layerProcessor->setForceUpdate();
        refreshViewport();
        return Qtrue;
    });
}

VALUE selectedPage(VALUE) {
    return rbx::boundary([]() -> VALUE { return INT2FIX(limnex::getSelectedPage()); });
}

// A page that is not an integer raises an error, so false is left to mean that the page was not
// selected.
VALUE selectPage(VALUE, VALUE index) {
    return rbx::boundary([&]() -> VALUE {
        long long i = 0;
        if (!rbx::toInt(index, i)) throw rbx::type_error("Expected an integer page");
        return limnex::selectPage(int(i)) ? Qtrue : Qfalse;
    });
}

// The toggle argument follows Ruby's truth, where only nil and false are false, so 0 toggles too.
// True tells that the call was made, not that a tool of that name exists or became active.
VALUE selectTool(VALUE, VALUE name, VALUE toggle) {
    return rbx::boundary([&]() -> VALUE {
        std::string text;
        SketchUpExtensionModel* model = activeObject();
        if (!rbx::toString(name, text) || !model) return Qfalse;
        if (RTEST(toggle)) {
            model->toggle_tool(text);
        } else {
            model->select_tool(text);
        }
        return Qtrue;
    });
}

// Answers [active, suspended, current, Ruby tool] for the instance kept under the name, or nil
// when there is none. The first two are the instance's own flags, while the third compares it with
// the one the model holds as current.
VALUE toolState(VALUE, VALUE name) {
    return rbx::boundary([&]() -> VALUE {
        std::string text;
        SketchUpExtensionModel* model = activeObject();
        if (!rbx::toString(name, text) || !model) return Qnil;
        auto found = model->m_toolInstancesByName.find(text);
        if (found == model->m_toolInstancesByName.end()) return Qnil;
        SketchUpToolInstance* instance = found->second.get();
        VALUE state = rb_ary_new();
        rb_ary_push(state, instance->active() ? Qtrue : Qfalse);
        rb_ary_push(state, instance->suspended() ? Qtrue : Qfalse);
        rb_ary_push(state, model->m_currentToolInstance == instance ? Qtrue : Qfalse);
        rb_ary_push(state, instance->sketchup_tool());
        return state;
    });
}

// Bound as payload=, so in an assignment Ruby gives the script the assigned value and not this
// true. The old bytes are replaced whole, and the next get_file_data of a PayloadModel hands out
// the new ones.
VALUE setPayload(VALUE, VALUE bytes) {
    return rbx::boundary([&]() -> VALUE {
        std::string text;
        if (!rbx::toString(bytes, text)) throw rbx::type_error("Expected a string");
        payload.assign(text.begin(), text.end());
        return Qtrue;
    });
}

// Calls each event member of the active model object with the arguments 1, 2, 3 and 4 (as many as it takes);
// their answers, while the virtual operations they reach join the trail.
VALUE callEventMembers(VALUE self) {
    return rbx::boundary([self]() -> VALUE {
        SketchUpExtensionModel* m = theExtension() ? theExtension()->init_model() : nullptr;
        if (!m) return Qnil;
        const VALUE a = INT2FIX(1), b = INT2FIX(2), c = INT2FIX(3), d = INT2FIX(4);
        // The flag turns the PayloadModel overrides from their usual lines to event; it is cleared
        // again before the answers are put in the Ruby array.
        g_recordEvents = true;
        // A braced list is evaluated from left to right, so the members run in the order in which
        // their answers are listed. There are 25 of them, and each gets the module as its first
        // argument, in the place of the Ruby receiver. viewChanged takes two arguments although
        // on_view_changed receives one.
        const std::vector<VALUE> answers = {m->preSaveModel(self, a),
                                            m->saveModel(self, a),
                                            m->deleteModel(self, a),
                                            m->eraseAll(self, a),
                                            m->explode(self, a),
                                            m->transactionAbort(self, a),
                                            m->transactionCommit(self, a),
                                            m->transactionEmpty(self, a),
                                            m->transactionRedo(self, a),
                                            m->transactionStart(self, a),
                                            m->transactionUndo(self, a),
                                            m->activePathChanged(self, a),
                                            m->elementAdded(self, a, b),
                                            m->elementModified(self, a, b),
                                            m->elementRemoved(self, a, b),
                                            m->activeSectionPlaneChanged(self, a),
                                            m->layerChanged(self, a, b),
                                            m->layerFolderChanged(self, a, b),
                                            m->materialChange(self, a, b),
                                            m->materialRemove(self, a, b),
                                            m->shadowInfoChanged(self, a, b),
                                            m->renderingOptionsChanged(self, a, b),
                                            m->activeToolChanged(self, a, b, c),
                                            m->toolStateChanged(self, a, b, c, d),
                                            m->viewChanged(self, a, b)};
        g_recordEvents = false;
        VALUE list = rb_ary_new();
        for (VALUE answer : answers)
            rb_ary_push(list, answer);
        return list;
    });
}

// The active model object's layerChanged member, as a layer observer of the object would call it.
VALUE callLayerChanged(VALUE self, VALUE layers, VALUE layer) {
    // Unlike call_event_members this leaves g_recordEvents alone, so a PayloadModel asks the given
    // layer for its name, and a script has to pass something that has one. The member's own answer
    // is returned, or nil without a model object.
    return rbx::boundary([&]() -> VALUE {
        SketchUpExtensionModel* m = theExtension() ? theExtension()->init_model() : nullptr;
        return m ? m->layerChanged(self, layers, layer) : Qnil;
    });
}

VALUE acceptNewData(VALUE) {
    return rbx::boundary([]() -> VALUE {
        SketchUpExtensionModel* model = theExtension() ? theExtension()->init_model() : nullptr;
        if (!model) return Qfalse;
        model->accept_new_data();
        return Qtrue;
    });
}

VALUE pageTime(VALUE, VALUE page, VALUE includeDelay) {
    return rbx::boundary([&]() -> VALUE {
        long long index = 0;
        if (!rbx::toInt(page, index)) throw rbx::type_error("Expected an integer page");
        return DBL2NUM(getPageTime(int(index), RTEST(includeDelay)));
    });
}

VALUE pageNames(VALUE) {
    return rbx::boundary([]() -> VALUE {
        VALUE names = rb_ary_new();
        for (const std::string& name : getPageNames())
            rb_ary_push(names, rbx::utf8(name));
        return names;
    });
}

VALUE isOfClass(VALUE, VALUE value, VALUE name) {
    return rbx::boundary([&]() -> VALUE {
        std::string text;
        if (!rbx::toString(name, text)) throw rbx::type_error("Expected a class name");
        return theExtension()->is_of_class(value, text.c_str()) ? Qtrue : Qfalse;
    });
}

// Ends the modal dialog that is open, as its OK button does; false when none is.
VALUE endModal(VALUE) {
    // A modal dialog keeps its opener waiting in an event loop, so this has to be called from
    // something that runs meanwhile, such as a timer. EndModal is meant only for a dialog shown
    // modally, hence the IsModal test. The search stops at the first match, so nested dialogs take
    // one call each.
    return rbx::boundary([]() -> VALUE {
        for (wxWindow* window : wxTopLevelWindows) {
            wxDialog* dialog = dynamic_cast<wxDialog*>(window);
            if (dialog && dialog->IsModal()) {
                dialog->EndModal(wxID_OK);
                return Qtrue;
            }
        }
        return Qfalse;
    });
}

VALUE activeModelFolder(VALUE) {
    return rbx::boundary([]() -> VALUE {
        boost::filesystem::path folder;
        if (!getActiveModelFolder(folder)) return Qfalse;
        return rbx::utf8(folder.string());
    });
}

VALUE bitmapFolders(VALUE) {
    return rbx::boundary([]() -> VALUE {
        VALUE folders = rb_ary_new();
        for (const wxString& folder : OrvaneWidgets::OrvGraphicLayout::bitmapFolders())
            rb_ary_push(folders, rbx::utf8(folder.utf8_string()));
        return folders;
    });
}

// The width and height of the picture a layer loads under this name; nil when none loads.
VALUE loadPicture(VALUE, VALUE name) {
    return rbx::boundary([&]() -> VALUE {
        std::string text;
        if (!rbx::toString(name, text)) throw rbx::type_error("Expected a file name");
        boost::shared_ptr<limnex::Image> picture;
        // This is the loader that layers use; it is static, so no layer has to be made. Both a
        // null picture and one that is not ok become nil.
        limnex::Layer::initImageFromFile(text, -1, -1, nullptr, false, picture);
        if (!picture || !picture->isOk()) return Qnil;
        return rb_assoc_new(INT2NUM(picture->width), INT2NUM(picture->height));
    });
}

VALUE installedImagesPath(VALUE) {
    return rbx::boundary([]() -> VALUE { return rbx::utf8(limnex::getInstalledImagesPath().string()); });
}

VALUE thumbnail(VALUE, VALUE picture) {
    return rbx::boundary([&]() -> VALUE {
        std::string text;
        if (!rbx::toString(picture, text)) throw rbx::type_error("Expected a file name");
        wxImage preview;
        return limnex::getImageThumbnail(text, 96, 64, 1.0, preview) ? Qtrue : Qfalse;
    });
}

VALUE crashSettings(VALUE) {
    return rbx::boundary([]() -> VALUE {
        VALUE values = rb_ary_new();
        // A script reads the values by position, in this order: upload domain, user and password,
        // then webhook domain and app. The list holds pointers so that the strings are not copied
        // into it.
        for (const std::string* value :
             {&crash_handler_t::m_upload_domain, &crash_handler_t::m_upload_user,
              &crash_handler_t::m_upload_password, &crash_handler_t::m_report_webhook_domain,
              &crash_handler_t::m_report_webhook_app})
            rb_ary_push(values, rbx::utf8(*value));
        return values;
    });
}

VALUE convertXform(VALUE, VALUE value) {
    return rbx::boundary([&]() -> VALUE {
        const sml::mat<double, 4, 4> m = theExtension()->convert_xform(value);
        VALUE numbers = rb_ary_new();
        // The numbers come in the matrix's own index order, the same in which matrix_to_xform
        // fills one, so the output of one can be handed to the other.
        for (int i = 0; i < 16; ++i)
            rb_ary_push(numbers, DBL2NUM(m[i]));
        return numbers;
    });
}

VALUE matrixToXform(VALUE, VALUE numbers) {
    return rbx::boundary([&]() -> VALUE {
        // The kind and length are checked first because RARRAY_AREF reads without looking at the
        // bounds.
        if (!RB_TYPE_P(numbers, T_ARRAY) || RARRAY_LEN(numbers) != 16)
            throw rbx::type_error("Expected 16 numbers");
        sml::mat<double, 4, 4> m;
        for (int i = 0; i < 16; ++i)
            rbx::toDouble(RARRAY_AREF(numbers, i), m[i]);
        return theExtension()->convert_xform(m);
    });
}

VALUE wxToRuby(VALUE, VALUE text) {
    return rbx::boundary([&]() -> VALUE {
        std::string bytes;
        if (!rbx::toString(text, bytes)) throw rbx::type_error("Expected a string");
        // Takes a Ruby string through wxString and back by rb_str. The length is given, so text
        // with zero bytes is not cut short at the first.
        return rb_str(wxString::FromUTF8(bytes.data(), bytes.size()));
    });
}

VALUE setDictAttrFunction(VALUE, VALUE entity, VALUE key, VALUE value) {
    return rbx::boundary([&]() -> VALUE {
        std::string name;
        long long number = 0;
        if (!rbx::toString(key, name) || !rbx::toInt(value, number))
            throw rbx::type_error("Expected a key and a number");
        // The number is stored as unsigned and get_dict_attr turns it back, so -1 goes in as
        // 18446744073709551615 and comes out as -1. Both functions use the same dictionary name,
        // so one reads what the other wrote.
        return setDictAttr(entity, "LimnexTest", name, static_cast<unsigned long long>(number)) ? Qtrue
                                                                                                : Qfalse;
    });
}

VALUE getDictAttrFunction(VALUE, VALUE entity, VALUE key) {
    return rbx::boundary([&]() -> VALUE {
        std::string name;
        if (!rbx::toString(key, name)) throw rbx::type_error("Expected a key");
        unsigned long long value = 0;
        // Nil marks an attribute that could not be read, so a stored 0 can be told from none.
        if (!getDictAttr(entity, "LimnexTest", name, value)) return Qnil;
        return LL2NUM(static_cast<long long>(value));
    });
}

VALUE intAttributes(VALUE, VALUE dictionary, VALUE key) {
    return rbx::boundary([&]() -> VALUE {
        std::string name;
        if (!rbx::toString(key, name)) throw rbx::type_error("Expected a key");
        // The same attribute is read both ways, and UINT2NUM keeps an unsigned value above
        // 2147483647 positive.
        return rb_assoc_new(INT2NUM(getIntAttribute(dictionary, name.c_str())),
                            UINT2NUM(getUIntAttribute(dictionary, name.c_str())));
    });
}

VALUE bytesToArray(VALUE, VALUE bytes) {
    return rbx::boundary([&]() -> VALUE {
        std::string data;
        if (!rbx::toString(bytes, data)) throw rbx::type_error("Expected a string");
        return charBufferToArray(data.size(), data.data());
    });
}

VALUE arrayToBytes(VALUE, VALUE array, VALUE capacity) {
    return rbx::boundary([&]() -> VALUE {
        long long room = 0;
        if (!rbx::toInt(capacity, room) || room < 0 || room > 4096)
            throw rbx::type_error("Expected a capacity");
        // Guard bytes after the room show that nothing is written past it.
        std::string out(size_t(room) + 4, '#');
        // The call is told of the room but not of the four extra bytes. The whole buffer is
        // returned: with a capacity of 6 the string has 10 characters, and the last four must
        // still be ####.
        const unsigned long written = arrayToCharBuffer(array, &out[0], static_cast<unsigned long>(room));
        return rb_assoc_new(ULONG2NUM(written), rb_str_new(out.data(), long(out.size())));
    });
}

} // namespace

// Ruby looks up Init_ followed by the library's file name when it is required, so this name must
// match the file, stay unmangled and be visible. The extension is installed and set up before the
// module functions are defined, because many of them go through theExtension().
extern "C" __attribute__((visibility("default"))) void Init_limnex_host_test_module() {
    rbx::boundary([]() -> VALUE {
        SketchUpExtension::m_instance.reset(new TestExtension);
        SketchUpExtension::m_instance->init_instance();
        VALUE module = Qnil;
        rbx::protect([&] {
            module = rb_define_module("LimnexTest");
            // The last number is the count of script arguments and must be one less than the
            // function's VALUE parameters, as the receiver is not counted: setPayload has two and
            // is given 1, setDictAttrFunction has four and is given 3. With a wrong number Ruby
            // would call the function with the wrong arguments.
            rb_define_module_function(module, "payload=", setPayload, 1);
            rb_define_module_function(module, "accept_new_data", acceptNewData, 0);
            rb_define_module_function(module, "call_event_members", callEventMembers, 0);
            rb_define_module_function(module, "call_layer_changed", callLayerChanged, 2);
            rb_define_module_function(module, "page_time", pageTime, 2);
            rb_define_module_function(module, "select_tool", selectTool, 2);
            rb_define_module_function(module, "tool_state", toolState, 1);
            rb_define_module_function(module, "add_layer", addLayer, 2);
            rb_define_module_function(module, "layers", layers, 0);
            rb_define_module_function(module, "processor", processorState, 0);
            rb_define_module_function(module, "planes", planes, 0);
            rb_define_module_function(module, "force_update", forceUpdate, 0);
            rb_define_module_function(module, "selected_page", selectedPage, 0);
            rb_define_module_function(module, "select_page", selectPage, 1);
            rb_define_module_function(module, "page_names", pageNames, 0);
            rb_define_module_function(module, "is_of_class", isOfClass, 2);
            rb_define_module_function(module, "active_model_folder", activeModelFolder, 0);
            rb_define_module_function(module, "end_modal", endModal, 0);
            rb_define_module_function(module, "bitmap_folders", bitmapFolders, 0);
            rb_define_module_function(module, "load_picture", loadPicture, 1);
            rb_define_module_function(module, "installed_images_path", installedImagesPath, 0);
            rb_define_module_function(module, "thumbnail", thumbnail, 1);
            rb_define_module_function(module, "crash_settings", crashSettings, 0);
            rb_define_module_function(module, "convert_xform", convertXform, 1);
            rb_define_module_function(module, "matrix_to_xform", matrixToXform, 1);
            rb_define_module_function(module, "rb_str", wxToRuby, 1);
            rb_define_module_function(module, "set_dict_attr", setDictAttrFunction, 3);
            rb_define_module_function(module, "get_dict_attr", getDictAttrFunction, 2);
            rb_define_module_function(module, "int_attributes", intAttributes, 2);
            rb_define_module_function(module, "char_buffer_to_array", bytesToArray, 1);
            rb_define_module_function(module, "array_to_char_buffer", arrayToBytes, 2);
        });
        return Qnil;
    });
}
