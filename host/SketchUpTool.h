#pragma once

#include "host/Ruby.h"

#include <string>

class SketchUpExtensionModel;
class SketchUpToolInstance;

// A tool the extension offers to the host; it makes one instance per model object.
class SketchUpTool {
public:
    explicit SketchUpTool(const std::string& name) : m_name(name) {}
    virtual ~SketchUpTool() = default;
    virtual SketchUpToolInstance* create_instance(SketchUpExtensionModel* model) = 0;

    const std::string& name() const { return m_name; }

    const std::string m_name;
};

// One model's object of a tool: owns a Ruby `Tool` object that the host drives, and gets the host's
// callbacks for it. The model object owns its instances; the extension's table only finds them.
class SketchUpToolInstance {
public:
    SketchUpToolInstance(SketchUpTool* tool, SketchUpExtensionModel* model);
    virtual ~SketchUpToolInstance();
    SketchUpToolInstance(const SketchUpToolInstance&) = delete;
    SketchUpToolInstance& operator=(const SketchUpToolInstance&) = delete;

    virtual void on_activate(VALUE) {}
    virtual void on_deactivate(VALUE) {}
    virtual void on_suspend(VALUE) {}
    virtual void on_resume(VALUE) {}
    virtual void on_draw(VALUE) {}
    virtual void on_get_menu(VALUE) {}
    // True when the model's timer should keep invalidating the view while this instance is current.
    virtual bool auto_refresh() { return false; }

    VALUE toolActivate(VALUE view);
    VALUE toolDeactivate(VALUE view);
    VALUE toolSuspend(VALUE view);
    VALUE toolResume(VALUE view);
    VALUE toolDraw(VALUE view);
    VALUE toolGetMenu(VALUE menu);

    SketchUpTool* tool() const { return m_tool; }
    SketchUpExtensionModel* model() const { return m_model; }
    VALUE sketchup_tool() const { return m_sketchupTool; }
    bool active() const { return m_active; }
    bool suspended() const { return m_suspended; }

protected:
    SketchUpTool* m_tool;
    SketchUpExtensionModel* m_model;
    VALUE m_sketchupTool = Qnil;
    bool m_active = false;
    bool m_suspended = false;
};
