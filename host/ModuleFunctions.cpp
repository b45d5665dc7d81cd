/*
 * Takes the calls that arrive from Ruby and hands them to the extension, a model object or a tool
 * instance. Most handlers go through one of three templates, which differ in how they find their
 * target: by the model passed in, by asking for the current model object, or by the tool passed
 * in. Macros write out the handlers that only forward their arguments. A handler that finds no
 * running extension answers Qfalse, as do the templates when they find no target.
 */
#include "base/crash_handler.h"
#include "host/RubyCall.h"
#include "host/RubyHelpers.h"
#include "host/SketchUpExtension.h"

// The Ruby module functions of the framework. Each runs inside the Ruby boundary and does nothing once the
// extension has shut down.

namespace {

// Merges "no extension" and "shut down" into one null, so that callers need a single test.
SketchUpExtension* running() {
    SketchUpExtension* extension = theExtension();
    return extension && extension->m_running ? extension : nullptr;
}

} // namespace

// The model value is used to look up its object; f does not run for a model that has none.
// Whatever f returns is dropped, so Qtrue means only that the event was delivered.
template <class F> VALUE SketchUpExtension::modelEvent(VALUE model, F f) {
    return rbx::boundary([&]() -> VALUE {
        SketchUpExtension* extension = running();
        if (!extension) return Qfalse;
        SketchUpExtensionModel* object = extension->find_model(model);
        if (!object) return Qfalse;
        f(object);
        return Qtrue;
    });
}

// For notifications whose arguments do not include the model: the target is whatever init_model
// returns, not the result of a lookup.
template <class F> VALUE SketchUpExtension::activeEvent(F f) {
    return rbx::boundary([&]() -> VALUE {
        SketchUpExtension* extension = running();
        if (!extension) return Qfalse;
        SketchUpExtensionModel* object = extension->init_model();
        if (!object) return Qfalse;
        f(object);
        return Qtrue;
    });
}

// Unlike the other two templates, this one returns f's own result, so the tool instance decides
// what Ruby receives.
template <class F> VALUE SketchUpExtension::toolEvent(VALUE tool, F f) {
    return rbx::boundary([&]() -> VALUE {
        SketchUpExtension* extension = running();
        if (!extension) return Qfalse;
        SketchUpToolInstance* instance = extension->tool_instance_by_tool(tool);
        if (!instance) return Qfalse;
        return f(instance);
    });
}

// The model argument is ignored, since init_model takes none. Its result is not examined either:
// Qtrue says that the extension is running, not that a model object was obtained.
VALUE SketchUpExtension::newModel(VALUE, VALUE) {
    return rbx::boundary([]() -> VALUE {
        if (SketchUpExtension* extension = running()) {
            extension->init_model();
            return Qtrue;
        }
        return Qfalse;
    });
}

VALUE SketchUpExtension::openModel(VALUE self, VALUE model) {
    return newModel(self, model);
}

// Does no work for the activated model; the answer just tells whether the extension is running.
VALUE SketchUpExtension::activateModel(VALUE, VALUE) {
    return running() ? Qtrue : Qfalse;
}

VALUE SketchUpExtension::quit(VALUE) {
    return rbx::boundary([]() -> VALUE {
        SketchUpExtension* extension = running();
        if (!extension) return Qfalse;
        extension->dll_cleanup();
        return Qtrue;
    });
}

// Written out instead of using modelEvent because the guids have to be updated between the running
// test and the lookup.
VALUE SketchUpExtension::saveModel(VALUE, VALUE model) {
    return rbx::boundary([&]() -> VALUE {
        SketchUpExtension* extension = running();
        if (!extension) return Qfalse;
        extension->update_guids();
        SketchUpExtensionModel* object = extension->find_model(model);
        if (!object) return Qfalse;
        object->on_save_model(model);
        return Qtrue;
    });
}

// The target comes from init_model here, not from a lookup of the model passed in, which goes only
// to the notification. The data is written before that notification is sent.
VALUE SketchUpExtension::preSaveModel(VALUE, VALUE model) {
    return rbx::boundary([&]() -> VALUE {
        SketchUpExtension* extension = running();
        if (!extension) return Qfalse;
        extension->update_guids();
        SketchUpExtensionModel* object = extension->init_model();
        if (!object) return Qfalse;
        object->write_file();
        object->on_pre_save_model(model);
        return Qtrue;
    });
}

// The model serves twice, as the key of the lookup and as the operation's argument:
// deleteModel(self, m) finds the object of m and calls on_delete_model(m) on it.
#define LIMNEX_MODEL_EVENT(name, operation)                                                                  \
    VALUE SketchUpExtension::name(VALUE, VALUE model) {                                                      \
        return modelEvent(model, [&](SketchUpExtensionModel* object) { object->operation(model); });         \
    }
LIMNEX_MODEL_EVENT(activePathChanged, on_active_path_changed)
LIMNEX_MODEL_EVENT(deleteModel, on_delete_model)
LIMNEX_MODEL_EVENT(eraseAll, on_erase_all)
LIMNEX_MODEL_EVENT(explode, on_explode)
LIMNEX_MODEL_EVENT(transactionAbort, on_transaction_abort)
LIMNEX_MODEL_EVENT(transactionCommit, on_transaction_commit)
LIMNEX_MODEL_EVENT(transactionEmpty, on_transaction_empty)
LIMNEX_MODEL_EVENT(transactionRedo, on_transaction_redo)
LIMNEX_MODEL_EVENT(transactionStart, on_transaction_start)
LIMNEX_MODEL_EVENT(transactionUndo, on_transaction_undo)
#undef LIMNEX_MODEL_EVENT

#define LIMNEX_ACTIVE_EVENT2(name, operation)                                                                \
    VALUE SketchUpExtension::name(VALUE, VALUE a, VALUE b) {                                                 \
        return activeEvent([&](SketchUpExtensionModel* object) { object->operation(a, b); });                \
    }
LIMNEX_ACTIVE_EVENT2(elementAdded, on_element_added)
LIMNEX_ACTIVE_EVENT2(elementModified, on_element_modified)
LIMNEX_ACTIVE_EVENT2(elementRemoved, on_element_removed)
LIMNEX_ACTIVE_EVENT2(layerChanged, layerNotified)
LIMNEX_ACTIVE_EVENT2(layerFolderChanged, on_layer_folder_changed)
LIMNEX_ACTIVE_EVENT2(materialChange, on_material_change)
LIMNEX_ACTIVE_EVENT2(materialRemove, on_material_remove)
LIMNEX_ACTIVE_EVENT2(shadowInfoChanged, on_shadow_info_changed)
LIMNEX_ACTIVE_EVENT2(renderingOptionsChanged, on_rendering_options_changed)
#undef LIMNEX_ACTIVE_EVENT2

VALUE SketchUpExtension::activeSectionPlaneChanged(VALUE, VALUE entities) {
    return activeEvent(
        [&](SketchUpExtensionModel* object) { object->on_active_section_plane_changed(entities); });
}

VALUE SketchUpExtension::activeToolChanged(VALUE, VALUE tools, VALUE name, VALUE id) {
    return activeEvent(
        [&](SketchUpExtensionModel* object) { object->on_active_tool_changed(tools, name, id); });
}

VALUE SketchUpExtension::toolStateChanged(VALUE, VALUE tools, VALUE name, VALUE id, VALUE state) {
    return activeEvent(
        [&](SketchUpExtensionModel* object) { object->on_tool_state_changed(tools, name, id, state); });
}

// The second argument is dropped; the model object receives the view alone.
VALUE SketchUpExtension::viewChanged(VALUE, VALUE, VALUE view) {
    return activeEvent([&](SketchUpExtensionModel* object) { object->on_view_changed(view); });
}

// Handler and instance method share one name, so toolDraw(self, tool, argument) calls
// toolDraw(argument) on the instance belonging to that tool.
#define LIMNEX_TOOL_EVENT(name)                                                                              \
    VALUE SketchUpExtension::name(VALUE, VALUE tool, VALUE argument) {                                       \
        return toolEvent(tool, [&](SketchUpToolInstance* instance) { return instance->name(argument); });    \
    }
LIMNEX_TOOL_EVENT(toolActivate)
LIMNEX_TOOL_EVENT(toolDeactivate)
LIMNEX_TOOL_EVENT(toolSuspend)
LIMNEX_TOOL_EVENT(toolResume)
LIMNEX_TOOL_EVENT(toolDraw)
LIMNEX_TOOL_EVENT(toolGetMenu)
#undef LIMNEX_TOOL_EVENT

VALUE SketchUpExtension::onTimer(VALUE) {
    return rbx::boundary([]() -> VALUE {
        SketchUpExtension* extension = running();
        // Once the crash handler has flagged an exception, ticks do nothing; the other handlers
        // here do not test that flag.
        if (!extension || crash_handler_t::m_exception_raised) return Qfalse;
        // Invalid models are dropped and the guids updated before the current model object is
        // fetched. The model's tick runs before the extension's own, which takes place even when
        // there is no model object.
        extension->remove_invalid_models();
        extension->update_guids();
        if (SketchUpExtensionModel* model = extension->init_model()) model->onTimer();
        extension->on_timer();
        return Qtrue;
    });
}

VALUE SketchUpExtension::help(VALUE) {
    return rbx::boundary([]() -> VALUE {
        SketchUpExtension* extension = running();
        if (!extension) return Qfalse;
        extension->on_help();
        return Qtrue;
    });
}

VALUE SketchUpExtension::forums(VALUE) {
    return rbx::boundary([]() -> VALUE {
        SketchUpExtension* extension = running();
        if (!extension) return Qfalse;
        extension->on_forums();
        return Qtrue;
    });
}

VALUE SketchUpExtension::initAPI(VALUE, VALUE clientName, VALUE) {
    return rbx::boundary([&]() -> VALUE {
        SketchUpExtension* extension = running();
        if (!extension) return Qfalse;
        // The name is checked before the test for an earlier initialisation, so a bad name raises
        // a type error on repeated calls too.
        std::string name;
        if (!rbx::toString(clientName, name)) throw rbx::type_error("Expected string for client_name");
        // A Ruby string may contain null bytes, and std::string keeps them, so they have to be
        // searched for.
        if (name.find('\0') != std::string::npos) throw rbx::type_error("string contains null byte");
        if (name.empty()) throw rbx::type_error("client_name can't be empty");
        // Longer names are cut, not refused: "MyRenderTool" becomes "MyRenderTo".
        if (name.size() > 10) name.resize(10);
        // Later calls succeed without effect, so the name logged is that of the call that
        // initialised the API.
        if (extension->m_apiInitialised) return Qtrue;
        extension->define_module_function("version", RUBY_METHOD_FUNC(&SketchUpExtension::version), 0);
        extension->web_log("iapi", name);
        extension->init_api();
        // Set last: if a step above throws, the flag stays down and the next call goes through all
        // of them again.
        extension->m_apiInitialised = true;
        return Qtrue;
    });
}

VALUE SketchUpExtension::version(VALUE) {
    return rbx::boundary([]() -> VALUE {
        SketchUpExtension* extension = theExtension();
        if (!extension || !extension->m_running) return Qfalse;
        // Three is only the initial capacity; the loop decides the length. Parts 1, 2 and 3 give
        // [1, 2, 3].
        VALUE result = rb_ary_new_capa(3);
        for (int part : extension->m_productVersion)
            rb_ary_push(result, INT2FIX(part));
        return result;
    });
}
