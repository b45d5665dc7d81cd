/*
 * Ties one tool instance to the Ruby object that the host drives. Construction makes a Ruby `Tool`
 * and enters it in the Ruby `@@Tools` hash and in the extension's table, and destruction takes it
 * out of the table, then out of the hash. The host's callbacks run their virtual hook before they
 * touch the flags, so a hook still sees the state from before the event.
 */
#include "host/SketchUpTool.h"

#include "host/RubyCall.h"
#include "host/SketchUpExtension.h"

SketchUpToolInstance::SketchUpToolInstance(SketchUpTool* tool, SketchUpExtensionModel* model)
    : m_tool(tool), m_model(model) {
    SketchUpExtension* extension = model->extension();
    VALUE module = extension->m_module;
    VALUE object = Qnil;
    rbx::protect([&] {
        VALUE toolClass = rb_const_get_at(module, rb_intern("Tool"));
        object = rb_class_new_instance(0, nullptr, toolClass);
    });
    m_sketchupTool = object;
    VALUE tools = rbx::classVariable(module, "@@Tools");
    // Ruby's collector does not look inside C++ objects, so the key in this hash is what keeps the
    // Ruby object alive.
    if (RB_TYPE_P(tools, T_HASH)) rbx::call(tools, "[]=", {m_sketchupTool, Qnil});
    extension->add_tool_instance(this);
}

SketchUpToolInstance::~SketchUpToolInstance() {
    // The table must never hand a host callback to a destroyed instance.
    SketchUpExtension* extension = m_model->extension();
    extension->remove_tool_instance(this);
    if (!extension->m_running) return;
    VALUE tools = rbx::classVariable(extension->m_module, "@@Tools");
    if (RB_TYPE_P(tools, T_HASH)) rbx::call(tools, "delete", {m_sketchupTool});
}

VALUE SketchUpToolInstance::toolActivate(VALUE view) {
    on_activate(view);
    m_active = true;
    m_suspended = false;
    m_model->m_currentToolInstance = this;
    rbx::call(view, "invalidate");
    return Qtrue;
}

VALUE SketchUpToolInstance::toolDeactivate(VALUE view) {
    on_deactivate(view);
    m_active = false;
    // When another instance has already become current, its entry must stay.
    if (m_model->m_currentToolInstance == this) m_model->m_currentToolInstance = nullptr;
    rbx::call(view, "invalidate");
    return Qtrue;
}

VALUE SketchUpToolInstance::toolSuspend(VALUE view) {
    on_suspend(view);
    m_suspended = true;
    return Qtrue;
}

VALUE SketchUpToolInstance::toolResume(VALUE view) {
    on_resume(view);
    m_suspended = false;
    return Qtrue;
}

VALUE SketchUpToolInstance::toolDraw(VALUE view) {
    on_draw(view);
    return Qtrue;
}

VALUE SketchUpToolInstance::toolGetMenu(VALUE menu) {
    on_get_menu(menu);
    return Qtrue;
}
