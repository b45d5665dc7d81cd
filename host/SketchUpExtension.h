#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/identity.hpp>
#include <boost/multi_index/mem_fun.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>
#include <boost/shared_ptr.hpp>

#include "host/SketchUpExtensionModel.h"
#include "host/SketchUpTool.h"
#include "params/MathTypes.h"
#include "params/ParameterMap.h"

#include "host/Ruby.h"

#include <functional>
#include <map>
#include <set>
#include <string>

class crash_handler_t;
class web_logger_t;
class wxLocale;
class wxWindow;

// The extension object, one per process: start-up and shutdown, the log, settings and telemetry, the
// Ruby module with the functions through which the host calls in, the registry of model objects and the
// registered tools. The product derives `Extension` from it.
class SketchUpExtension {
public:
    enum RubyClass {
        rbSketchup = 0,
        rbAttributeDictionary,
        rbAttributeDictionaries,
        rbEntity,
        rbDrawingelement,
        rbComponentDefinition,
        rbComponentInstance,
        rbDefinitionList,
        rbGroup,
        rbFace,
        rbEdge,
        rbConstructionPoint,
        rbSectionPlane,
        rbModel,
        rbImage,
        rbGeom,
        rbTransformation,
        rbPoint3d,
        rbVector3d,
        rbVertex,
        rbMaterial,
        rbColor,
        rbClassCount
    };

    struct model_entry_t {
        boost::shared_ptr<SketchUpExtensionModel> model;
        VALUE sketchup_model;
        std::string guid;
        SketchUpExtensionModel* model_ptr() const { return model.get(); }
    };
    struct key_model_t {};
    struct key_sketchup_model_t {};
    struct key_guid_t {};
    typedef boost::multi_index_container<
        model_entry_t,
        boost::multi_index::indexed_by<
            boost::multi_index::hashed_unique<
                boost::multi_index::tag<key_model_t>,
                boost::multi_index::const_mem_fun<model_entry_t, SketchUpExtensionModel*,
                                                  &model_entry_t::model_ptr>>,
            boost::multi_index::hashed_unique<
                boost::multi_index::tag<key_sketchup_model_t>,
                boost::multi_index::member<model_entry_t, VALUE, &model_entry_t::sketchup_model>>,
            boost::multi_index::hashed_unique<
                boost::multi_index::tag<key_guid_t>,
                boost::multi_index::member<model_entry_t, std::string, &model_entry_t::guid>>>>
        model_registry_t;

    struct key_instance_t {};
    struct key_instance_model_t {};
    struct key_instance_tool_t {};
    typedef boost::multi_index_container<
        SketchUpToolInstance*,
        boost::multi_index::indexed_by<
            boost::multi_index::ordered_unique<boost::multi_index::tag<key_instance_t>,
                                               boost::multi_index::identity<SketchUpToolInstance*>>,
            boost::multi_index::ordered_non_unique<
                boost::multi_index::tag<key_instance_model_t>,
                boost::multi_index::const_mem_fun<SketchUpToolInstance, SketchUpExtensionModel*,
                                                  &SketchUpToolInstance::model>>,
            boost::multi_index::ordered_unique<
                boost::multi_index::tag<key_instance_tool_t>,
                boost::multi_index::const_mem_fun<SketchUpToolInstance, VALUE,
                                                  &SketchUpToolInstance::sketchup_tool>>>>
        tool_instances_t;

    SketchUpExtension();
    virtual ~SketchUpExtension();
    SketchUpExtension(const SketchUpExtension&) = delete;
    SketchUpExtension& operator=(const SketchUpExtension&) = delete;

    virtual void show_welcome(wxWindow* parent);
    virtual void web_log(const std::string& type, const std::string& params);
    virtual void init() {}
    virtual void cleanup() {}
    virtual void init_api() {}
    virtual SketchUpExtensionModel* create_model() = 0;
    virtual void on_timer() {}
    virtual void on_help();
    virtual void on_forums();
    virtual void set_settings(const kt::parameter_map_t&) {}
    virtual void get_settings(kt::parameter_map_t&) {}

    void init_instance();
    void dll_init();
    void dll_cleanup();
    void cleanup_models();
    void save_settings();
    void log(const std::string& text);
    std::string help_url() const;
    // Disables (false) or enables again (true) the host's windows; the one counting place of the modal
    // dialogs (widgets/ModalDialogs) calls it around each dialog. Nothing to do on this platform unless a
    // host-window control is installed in the hook.
    static void enableSketchUpWindows(bool enable);
    static void (*m_enableWindowsHook)(bool enable);

    // The object of the active model, made for it when it has none; null without an active model, and while
    // a modal dialog is open for a model that has none yet (the switch waits for the dialog).
    SketchUpExtensionModel* init_model();
    SketchUpExtensionModel* active_model() { return init_model(); }
    // Calls into Ruby that a model object owes when it goes (a render request's last answer). They run
    // once the registry is consistent again, never inside its clean-up: the Ruby code they reach may call
    // back into the extension.
    void call_after_cleanup(std::function<void()> call) { m_afterCleanup.push_back(std::move(call)); }
    SketchUpExtensionModel* find_model(VALUE model);
    void update_guids();
    // Drops the objects of models the host has closed; not while a modal dialog is open.
    void remove_invalid_models();

    // Takes ownership of the tool; throws, leaving it with the caller, when its name is registered already.
    void register_tool(SketchUpTool* tool);
    void add_tool_instance(SketchUpToolInstance* instance);
    void remove_tool_instance(SketchUpToolInstance* instance);
    SketchUpToolInstance* tool_instance_by_tool(VALUE tool);

    VALUE rb_class(RubyClass id) const;
    bool is_of_class(VALUE value, RubyClass id) const;
    bool is_kind_of_class(VALUE value, RubyClass id) const;
    bool is_of_class(VALUE value, const char* name) const;
    std::string rb_class_name(VALUE value) const;

    // A host transformation (or anything whose to_a gives 16 numbers, column after column) as a matrix,
    // and a matrix as a new Geom::Transformation.
    sml::mat<double, 4, 4> convert_xform(VALUE transformation) const;
    VALUE convert_xform(const sml::mat<double, 4, 4>& matrix) const;

    // Defines a module function on the extension's Ruby module; every one runs inside the Ruby boundary.
    void define_module_function(const char* name, VALUE (*function)(ANYARGS), int arity);

    // Ruby module functions of the framework (receiver first).
    static VALUE newModel(VALUE self, VALUE model);
    static VALUE openModel(VALUE self, VALUE model);
    static VALUE activateModel(VALUE self, VALUE model);
    static VALUE quit(VALUE self);
    static VALUE saveModel(VALUE self, VALUE model);
    static VALUE preSaveModel(VALUE self, VALUE model);
    static VALUE activePathChanged(VALUE self, VALUE model);
    static VALUE deleteModel(VALUE self, VALUE model);
    static VALUE eraseAll(VALUE self, VALUE model);
    static VALUE explode(VALUE self, VALUE model);
    static VALUE transactionAbort(VALUE self, VALUE model);
    static VALUE transactionCommit(VALUE self, VALUE model);
    static VALUE transactionEmpty(VALUE self, VALUE model);
    static VALUE transactionRedo(VALUE self, VALUE model);
    static VALUE transactionStart(VALUE self, VALUE model);
    static VALUE transactionUndo(VALUE self, VALUE model);
    static VALUE elementAdded(VALUE self, VALUE entities, VALUE entity);
    static VALUE elementModified(VALUE self, VALUE entities, VALUE entity);
    static VALUE elementRemoved(VALUE self, VALUE entities, VALUE entityId);
    static VALUE activeSectionPlaneChanged(VALUE self, VALUE entities);
    static VALUE layerChanged(VALUE self, VALUE layers, VALUE layer);
    static VALUE layerFolderChanged(VALUE self, VALUE layers, VALUE folder);
    static VALUE materialChange(VALUE self, VALUE materials, VALUE material);
    static VALUE materialRemove(VALUE self, VALUE materials, VALUE material);
    static VALUE shadowInfoChanged(VALUE self, VALUE shadowInfo, VALUE type);
    static VALUE renderingOptionsChanged(VALUE self, VALUE options, VALUE type);
    static VALUE activeToolChanged(VALUE self, VALUE tools, VALUE name, VALUE id);
    static VALUE toolStateChanged(VALUE self, VALUE tools, VALUE name, VALUE id, VALUE state);
    static VALUE toolActivate(VALUE self, VALUE tool, VALUE view);
    static VALUE toolDeactivate(VALUE self, VALUE tool, VALUE view);
    static VALUE toolSuspend(VALUE self, VALUE tool, VALUE view);
    static VALUE toolResume(VALUE self, VALUE tool, VALUE view);
    static VALUE toolDraw(VALUE self, VALUE tool, VALUE view);
    static VALUE toolGetMenu(VALUE self, VALUE tool, VALUE menu);
    static VALUE viewChanged(VALUE self, VALUE model, VALUE view);
    static VALUE onTimer(VALUE self);
    static VALUE help(VALUE self);
    static VALUE forums(VALUE self);
    static VALUE initAPI(VALUE self, VALUE clientName, VALUE unused);
    static VALUE version(VALUE self);

    // The telemetry identification values, read from the settings.
    std::string machine_id() const;

    static boost::shared_ptr<SketchUpExtension> m_instance;
    static const std::set<std::string> m_reservedSettings;

    boost::shared_ptr<crash_handler_t> m_crashHandler;
    wxLocale* m_locale = nullptr;
    std::string m_productName = "Limnex";
    std::string m_moduleSuffix = "Ex";
    std::string m_moduleName = "LimnexEx";
    std::string m_dictionaryName = "Limnex";
    bool m_running = true;
    bool m_welcomeShown = false;
    boost::filesystem::path m_extensionFolder;
    VALUE m_module = 0;
    int m_hostVersion[3] = {0, 0, 0};
    int m_productVersion[3] = {3, 1, 1};
    bool m_apiInitialised = false;
    model_registry_t m_models;
    std::map<RubyClass, VALUE> m_classes;
    boost::filesystem::path m_userFolder;
    boost::filesystem::path m_tmpFolder;
    boost::filesystem::path m_logPath;
    boost::filesystem::path m_settingsFolder;
    boost::filesystem::path m_settingsPath;
    boost::shared_ptr<web_logger_t> m_webLogger;
    kt::parameter_map_t m_settings;
    std::map<std::string, boost::shared_ptr<SketchUpTool>> m_tools;
    tool_instances_t m_toolInstances;
    // Whether the embedded user-interface library started; without a display it cannot.
    bool m_uiStarted = false;

    // Splits a host version text at blanks and punctuation into major, minor and build.
    static void parseVersion(const std::string& text, int out[3]);

protected:
    // The user's documents folder; the parent of the user folder.
    static boost::filesystem::path documentsFolder();
    // The host's own message box, the caption after the text as the box has no title of its own; logged too.
    void showStartupError(const std::string& text, const char* caption = "Error!");

private:
    void run_calls_after_cleanup();

    std::vector<std::function<void()>> m_afterCleanup;

    bool makeFolders();
    void openLog();
    void readSettings();
    // Logs why the settings file cannot be read or written and tells the user, once a session, that
    // settings changed now are lost at quit.
    void settingsCannotBeKept(const std::string& logLine, const std::string& reason);
    bool m_settingsFaultTold = false;
    void makeCrashHandler();
    void setupTranslations();
    void defineModule();
    void fillClasses();
    void sendInitEvent();
    template <class F> static VALUE modelEvent(VALUE model, F f);
    template <class F> static VALUE activeEvent(F f);
    template <class F> static VALUE toolEvent(VALUE tool, F f);
};

// Reads the extension behind the Ruby module functions; null before start-up.
inline SketchUpExtension* theExtension() {
    return SketchUpExtension::m_instance.get();
}
