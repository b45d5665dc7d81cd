#pragma once

#include <boost/filesystem/path.hpp>
#include <boost/shared_ptr.hpp>

#include "host/Ruby.h"

#include <map>
#include <string>
#include <vector>

class SketchUpExtension;
class SketchUpToolInstance;

// The extension's object for one SketchUp model: created for the active model, found again by the model's
// GUID, and destroyed when another model becomes active, its model goes away, or the host quits. The
// product derives its model from it; the host's notifications reach the virtual operations.
class SketchUpExtensionModel {
public:
    explicit SketchUpExtensionModel(SketchUpExtension* extension);
    virtual ~SketchUpExtensionModel();
    SketchUpExtensionModel(const SketchUpExtensionModel&) = delete;
    SketchUpExtensionModel& operator=(const SketchUpExtensionModel&) = delete;

    virtual void init() {}
    virtual void cleanup() {}
    virtual void on_pre_save_model(VALUE) {}
    virtual void on_save_model(VALUE) {}
    virtual void on_delete_model(VALUE) {}
    virtual void on_active_path_changed(VALUE) {}
    virtual void on_erase_all(VALUE) {}
    virtual void on_explode(VALUE) {}
    virtual void on_transaction_abort(VALUE) {}
    virtual void on_transaction_commit(VALUE) {}
    virtual void on_transaction_empty(VALUE) {}
    virtual void on_transaction_redo(VALUE) {}
    virtual void on_transaction_start(VALUE) {}
    virtual void on_transaction_undo(VALUE) {}
    virtual void on_element_added(VALUE, VALUE) {}
    virtual void on_element_modified(VALUE, VALUE) {}
    virtual void on_element_removed(VALUE, VALUE) {}
    virtual void on_active_section_plane_changed(VALUE) {}
    virtual void on_layer_changed(VALUE, VALUE) {}
    virtual void on_layer_folder_changed(VALUE, VALUE) {}
    virtual void on_material_change(VALUE, VALUE) {}
    virtual void on_material_remove(VALUE, VALUE) {}
    virtual void on_shadow_info_changed(VALUE, VALUE) {}
    virtual void on_rendering_options_changed(VALUE, VALUE) {}
    virtual void on_active_tool_changed(VALUE, VALUE, VALUE) {}
    virtual void on_tool_state_changed(VALUE, VALUE, VALUE, VALUE) {}
    virtual void on_view_changed(VALUE) {}
    virtual void on_timer() {}
    virtual void on_model_path_changed() {}
    // The stored bytes, read when the object is created; empty when the model holds none.
    virtual void set_file_data(const std::vector<char>&) {}
    // Appends the bytes to store in the model.
    virtual void get_file_data(std::vector<char>&) {}

    // The model-event and element-event module functions for a caller that already holds this object:
    // each calls the virtual operation of the same event with its arguments (the receiver is not read)
    // and answers true.
    VALUE preSaveModel(VALUE self, VALUE a);
    VALUE saveModel(VALUE self, VALUE a);
    VALUE deleteModel(VALUE self, VALUE a);
    VALUE eraseAll(VALUE self, VALUE a);
    VALUE explode(VALUE self, VALUE a);
    VALUE transactionAbort(VALUE self, VALUE a);
    VALUE transactionCommit(VALUE self, VALUE a);
    VALUE transactionEmpty(VALUE self, VALUE a);
    VALUE transactionRedo(VALUE self, VALUE a);
    VALUE transactionStart(VALUE self, VALUE a);
    VALUE transactionUndo(VALUE self, VALUE a);
    VALUE activePathChanged(VALUE self, VALUE a);
    VALUE activeSectionPlaneChanged(VALUE self, VALUE a);
    VALUE elementAdded(VALUE self, VALUE a, VALUE b);
    VALUE elementModified(VALUE self, VALUE a, VALUE b);
    VALUE elementRemoved(VALUE self, VALUE a, VALUE b);
    VALUE layerChanged(VALUE self, VALUE a, VALUE b);
    VALUE layerFolderChanged(VALUE self, VALUE a, VALUE b);
    VALUE materialChange(VALUE self, VALUE a, VALUE b);
    VALUE materialRemove(VALUE self, VALUE a, VALUE b);
    VALUE shadowInfoChanged(VALUE self, VALUE a, VALUE b);
    VALUE renderingOptionsChanged(VALUE self, VALUE a, VALUE b);
    VALUE activeToolChanged(VALUE self, VALUE tools, VALUE name, VALUE id);
    VALUE toolStateChanged(VALUE self, VALUE tools, VALUE name, VALUE id, VALUE state);
    // (model, view): the model is not read, as the module function does not read it.
    VALUE viewChanged(VALUE self, VALUE model, VALUE view);

    void onInit();
    VALUE onTimer();
    // The layer observers' report of a changed layer.
    void layerNotified(VALUE layers, VALUE layer);
    bool model_valid() const;

    // Stores the object's data in its model. The new content is built in full before anything stored is
    // replaced, and stored data that could not be read is never replaced until the object's data is new.
    void write_file();
    // Reads the stored data back into set_file_data. Stored data that cannot be read, for any reason, is
    // refused (reported in the log) and kept in the model.
    void read_file();
    // Lets the next write_file replace stored data that could not be read: the object now holds data of
    // its own that the user wants kept.
    void accept_new_data() {
        m_keepStoredData = false;
        m_storedDataError.clear();
    }
    bool keepsStoredData() const { return m_keepStoredData; }
    // Why the stored data was refused, while it is kept; empty when nothing was refused.
    const std::string& storedDataError() const { return m_storedDataError; }

    void select_tool(const std::string& name);
    void toggle_tool(const std::string& name);

    bool is_of_class(VALUE value, int id) const;
    bool is_kind_of_class(VALUE value, int id) const;

    SketchUpExtension* extension() const { return m_extension; }
    VALUE sketchup_model() const { return m_sketchupModel; }

    SketchUpExtension* m_extension;
    VALUE m_sketchupModel;
    std::map<std::string, boost::shared_ptr<SketchUpToolInstance>> m_toolInstancesByName;
    SketchUpToolInstance* m_currentToolInstance = nullptr;
    std::map<int, bool> m_layerVisibility;
    boost::filesystem::path m_modelPath;

protected:
    // Reports stored data that cannot be read, so that it is kept in the model.
    void refuseStoredData(const std::string& reason);

private:
    SketchUpToolInstance* toolInstance(const std::string& name, bool& known);
    // The decoded stored bytes (none when the model stores nothing); false with a reason when damaged.
    bool readStoredData(std::vector<char>& data, std::string& error);

    // Set until read_file has read what the model stores, so that a save before then keeps it.
    bool m_keepStoredData = true;
    std::string m_storedDataError;
};
