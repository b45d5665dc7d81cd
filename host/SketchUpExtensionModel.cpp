/*
 * Ties one host model to the extension: passes host notifications on to the on_ handlers, keeps
 * the plugin's data in an attribute dictionary of the model, and selects tools for it. The
 * constructor takes the model that is active at that moment and registers it on the Ruby side; the
 * destructor undoes this in reverse. Loading and saving share m_keepStoredData: a load that fails
 * sets it, and write_file then leaves the stored content alone. The timer fills in what observers
 * do not report, comparing the present state with what was remembered on the tick before.
 */
#include "host/SketchUpExtensionModel.h"

#include "host/ModelStorage.h"
#include "host/RubyCall.h"
#include "host/RubyHelpers.h"
#include "host/SketchUpExtension.h"

#include <cstdio>

namespace {

// The host gives an empty text for a model that was never saved, so an empty path is an ordinary
// result here.
std::string modelPath(VALUE model) {
    std::string path;
    rbx::toString(rbx::call(model, "path"), path);
    return path;
}

// The integers of a stored chunk; false when it is not an array of integers.
bool arrayToChunk(VALUE array, std::vector<long long>& out) {
    if (!RB_TYPE_P(array, T_ARRAY)) return false;
    long n = RARRAY_LEN(array);
    out.resize(size_t(n));
    for (long i = 0; i < n; ++i) {
        VALUE element = RARRAY_AREF(array, i);
        // FIX2LONG holds only for immediate integers, so a nil, a float or a big integer rejects
        // the whole array. The output is then partly filled and must be dropped.
        if (!RB_FIXNUM_P(element)) return false;
        out[size_t(i)] = FIX2LONG(element);
    }
    return true;
}

// An Integer attribute; false when it is missing or of another type.
bool integerAttribute(VALUE dictionary, const char* key, long long& out) {
    VALUE value = rbx::call(dictionary, "[]", {rbx::utf8(key)});
    // The type is tested first, so a float or a text never reaches the conversion.
    return RB_INTEGER_TYPE_P(value) && rbx::toInt(value, out);
}

} // namespace

SketchUpExtensionModel::SketchUpExtensionModel(SketchUpExtension* extension)
    : m_extension(extension), m_sketchupModel(getActiveModel()) {
    VALUE models = rbx::classVariable(m_extension->m_module, "@@Models");
    // Ruby's garbage collector does not look into C++ members, so this hash entry is what keeps
    // the model object alive for m_sketchupModel. Only the key matters; the value stays nil.
    if (RB_TYPE_P(models, T_HASH)) rbx::call(models, "[]=", {m_sketchupModel, Qnil});
    if (!NIL_P(m_sketchupModel)) rbx::call(m_extension->m_module, "attach_observers", {m_sketchupModel});
    // Remembered now so that the first timer tick does not take the existing path for a change.
    m_modelPath = modelPath(m_sketchupModel);
}

SketchUpExtensionModel::~SketchUpExtensionModel() {
    // The tool instances go first: they reach the Ruby side through this object.
    m_currentToolInstance = nullptr;
    m_toolInstancesByName.clear();
    // Once the extension is no longer running, the Ruby side is left alone.
    if (!m_extension->m_running) return;
    rbx::call(m_extension->m_module, "detach_observers", {m_sketchupModel});
    VALUE models = rbx::classVariable(m_extension->m_module, "@@Models");
    // Comes after detach_observers, because this entry is the reference that keeps the model
    // object reachable.
    if (RB_TYPE_P(models, T_HASH)) rbx::call(models, "delete", {m_sketchupModel});
}

// As in the notification methods below, the first argument is the Ruby receiver and is not used.
// The answer is true whatever the handler did, as the handler's outcome is not passed back to
// Ruby.
VALUE SketchUpExtensionModel::preSaveModel(VALUE, VALUE a) {
    on_pre_save_model(a);
    return Qtrue;
}

VALUE SketchUpExtensionModel::saveModel(VALUE, VALUE a) {
    on_save_model(a);
    return Qtrue;
}

VALUE SketchUpExtensionModel::deleteModel(VALUE, VALUE a) {
    on_delete_model(a);
    return Qtrue;
}

VALUE SketchUpExtensionModel::eraseAll(VALUE, VALUE a) {
    on_erase_all(a);
    return Qtrue;
}

VALUE SketchUpExtensionModel::explode(VALUE, VALUE a) {
    on_explode(a);
    return Qtrue;
}

VALUE SketchUpExtensionModel::transactionAbort(VALUE, VALUE a) {
    on_transaction_abort(a);
    return Qtrue;
}

VALUE SketchUpExtensionModel::transactionCommit(VALUE, VALUE a) {
    on_transaction_commit(a);
    return Qtrue;
}

VALUE SketchUpExtensionModel::transactionEmpty(VALUE, VALUE a) {
    on_transaction_empty(a);
    return Qtrue;
}

VALUE SketchUpExtensionModel::transactionRedo(VALUE, VALUE a) {
    on_transaction_redo(a);
    return Qtrue;
}

VALUE SketchUpExtensionModel::transactionStart(VALUE, VALUE a) {
    on_transaction_start(a);
    return Qtrue;
}

VALUE SketchUpExtensionModel::transactionUndo(VALUE, VALUE a) {
    on_transaction_undo(a);
    return Qtrue;
}

VALUE SketchUpExtensionModel::activePathChanged(VALUE, VALUE a) {
    on_active_path_changed(a);
    return Qtrue;
}

VALUE SketchUpExtensionModel::activeSectionPlaneChanged(VALUE, VALUE a) {
    on_active_section_plane_changed(a);
    return Qtrue;
}

VALUE SketchUpExtensionModel::elementAdded(VALUE, VALUE a, VALUE b) {
    on_element_added(a, b);
    return Qtrue;
}

VALUE SketchUpExtensionModel::elementModified(VALUE, VALUE a, VALUE b) {
    on_element_modified(a, b);
    return Qtrue;
}

// The second argument is the entity's id, unlike elementAdded and elementModified, which get the
// entity itself.
VALUE SketchUpExtensionModel::elementRemoved(VALUE, VALUE a, VALUE b) {
    on_element_removed(a, b);
    return Qtrue;
}

// Goes through layerNotified and not straight to on_layer_changed, so that the visibility
// remembered for the timer is updated too.
VALUE SketchUpExtensionModel::layerChanged(VALUE, VALUE a, VALUE b) {
    layerNotified(a, b);
    return Qtrue;
}

VALUE SketchUpExtensionModel::layerFolderChanged(VALUE, VALUE a, VALUE b) {
    on_layer_folder_changed(a, b);
    return Qtrue;
}

VALUE SketchUpExtensionModel::materialChange(VALUE, VALUE a, VALUE b) {
    on_material_change(a, b);
    return Qtrue;
}

VALUE SketchUpExtensionModel::materialRemove(VALUE, VALUE a, VALUE b) {
    on_material_remove(a, b);
    return Qtrue;
}

VALUE SketchUpExtensionModel::shadowInfoChanged(VALUE, VALUE a, VALUE b) {
    on_shadow_info_changed(a, b);
    return Qtrue;
}

VALUE SketchUpExtensionModel::renderingOptionsChanged(VALUE, VALUE a, VALUE b) {
    on_rendering_options_changed(a, b);
    return Qtrue;
}

VALUE SketchUpExtensionModel::activeToolChanged(VALUE, VALUE tools, VALUE name, VALUE id) {
    on_active_tool_changed(tools, name, id);
    return Qtrue;
}

VALUE SketchUpExtensionModel::toolStateChanged(VALUE, VALUE tools, VALUE name, VALUE id, VALUE state) {
    on_tool_state_changed(tools, name, id, state);
    return Qtrue;
}

VALUE SketchUpExtensionModel::viewChanged(VALUE, VALUE, VALUE view) {
    on_view_changed(view);
    return Qtrue;
}

// Only the file name is logged, without its folders, and this happens before the subclass
// initialises.
void SketchUpExtensionModel::onInit() {
    m_extension->web_log("file", m_modelPath.filename().string());
    init();
}

VALUE SketchUpExtensionModel::onTimer() {
    // For host versions up to 14 layer visibility is polled here; from 15 on, changes arrive only
    // through layerChanged.
    if (m_extension->m_hostVersion[0] <= 14) {
        VALUE layers = rbx::call(m_sketchupModel, "layers");
        long long count = 0;
        rbx::toInt(rbx::call(layers, "count"), count);
        for (long long i = 0; i < count; ++i) {
            VALUE layer = rbx::call(layers, "[]", {LL2NUM(i)});
            bool visible = rbx::call(layer, "visible?") == Qtrue;
            long long id = 0;
            if (!rbx::toInt(rbx::call(layer, "entityID"), id)) continue;
            auto found = m_layerVisibility.find(int(id));
            // A layer seen for the first time is only recorded. For example, layer 7 found hidden
            // is stored as false without a report; when a later tick finds it visible, the handler
            // is called and true is stored.
            if (found == m_layerVisibility.end()) {
                m_layerVisibility[int(id)] = visible;
            } else if (found->second != visible) {
                on_layer_changed(layers, layer);
                m_layerVisibility[int(id)] = visible;
            }
        }
    }
    if (m_currentToolInstance && m_currentToolInstance->auto_refresh())
        rbx::call(rbx::call(m_sketchupModel, "active_view"), "invalidate");
    // The path changes when the model is saved under another name. The new one is stored before
    // the handler runs, so the handler already sees it and the next tick does not report it again.
    boost::filesystem::path path = modelPath(m_sketchupModel);
    if (path != m_modelPath) {
        m_modelPath = path;
        on_model_path_changed();
    }
    on_timer();
    return Qtrue;
}

void SketchUpExtensionModel::layerNotified(VALUE layers, VALUE layer) {
    // Where the timer polls visibility as well, it learns here of a change already reported, so that it
    // does not report it a second time.
    if (m_extension->m_hostVersion[0] <= 14) {
        long long id = 0;
        if (rbx::toInt(rbx::call(layer, "entityID"), id))
            m_layerVisibility[int(id)] = rbx::call(layer, "visible?") == Qtrue;
    }
    on_layer_changed(layers, layer);
}

// Only an explicit false from "valid?" counts as invalid. It is asked first, so the GUID of a
// deleted model is never read.
bool SketchUpExtensionModel::model_valid() const {
    return rbx::call(m_sketchupModel, "valid?") != Qfalse && !getModelGUID(m_sketchupModel).empty();
}

// Sets the flag that makes write_file skip the model; a later successful readStoredData in
// read_file clears it.
void SketchUpExtensionModel::refuseStoredData(const std::string& reason) {
    m_keepStoredData = true;
    m_storedDataError = reason;
    m_extension->log("The " + m_extension->m_dictionaryName + " data stored in the model cannot be read (" +
                     reason + "); it is kept in the model unchanged.");
}

void SketchUpExtensionModel::write_file() {
    if (!model_valid()) return;
    if (m_keepStoredData) {
        m_extension->log("The model keeps its stored " + m_extension->m_dictionaryName + " data.");
        return;
    }
    std::vector<char> data;
    get_file_data(data);
    // Having nothing to save leaves the earlier stored content in place; it does not erase it.
    if (data.empty()) return;

    // Everything new is built before the stored content is touched.
    storage::Layout layout = storage::encode(data);
    // The chunk arrays are collected in one Ruby array so that the garbage collector can see them
    // while later ones are being allocated.
    VALUE chunks = rb_ary_new_capa(long(layout.chunks.size()));
    for (const auto& chunk : layout.chunks)
        rb_ary_push(chunks, integersToArray(chunk));

    VALUE dictionary = getDictionary(m_sketchupModel, m_extension->m_dictionaryName, true);
    if (NIL_P(dictionary)) {
        m_extension->log("Cannot create the " + m_extension->m_dictionaryName + " dictionary of the model.");
        return;
    }
    rbx::call(dictionary, "[]=", {rbx::utf8("serialization_v"), INT2FIX(layout.version)});
    rbx::call(dictionary, "[]=", {rbx::utf8("buffer_size"), LL2NUM(layout.bufferSize)});
    rbx::call(dictionary, "[]=", {rbx::utf8("compressed_size"), LL2NUM(layout.compressedSize)});
    // Chunks are stored under their decimal index: three chunks give the keys "0", "1" and "2".
    for (size_t i = 0; i < layout.chunks.size(); ++i)
        rbx::call(dictionary, "[]=", {rbx::utf8(std::to_string(i)), RARRAY_AREF(chunks, long(i))});

    // Only then the keys of the old content that the new one does not have.
    VALUE keys = rbx::call(dictionary, "keys");
    if (RB_TYPE_P(keys, T_ARRAY)) {
        for (long i = 0; i < RARRAY_LEN(keys); ++i) {
            std::string key;
            if (!rbx::toString(RARRAY_AREF(keys, i), key)) continue;
            bool current = key == "serialization_v" || key == "buffer_size" || key == "compressed_size";
            char* end = nullptr;
            unsigned long index = std::strtoul(key.c_str(), &end, 10);
            // Comparing with the number written back accepts only the exact spelling used for
            // chunks. With three chunks "2" stays, while "3", "02" and "abc" are deleted. Any
            // other text key goes as well, so nothing else can be kept in this dictionary across a
            // save.
            if (!key.empty() && *end == '\0' && std::to_string(index) == key && index < layout.chunks.size())
                current = true;
            if (!current) rbx::call(dictionary, "delete_key", {RARRAY_AREF(keys, i)});
        }
    }
    // Keeps the outer array, and through it the chunks, reachable up to this point even if the
    // optimiser would drop the variable earlier.
    RB_GC_GUARD(chunks);
}

void SketchUpExtensionModel::read_file() {
    // Whatever stops the read (damage, running out of memory, a failure of the subclass) keeps the stored
    // bytes: the object then holds less than the model, and a save must not write that over it.
    try {
        std::vector<char> data;
        std::string error;
        if (readStoredData(data, error)) {
            // Cleared before set_file_data runs; if that throws, the handlers below set the flag
            // again.
            m_keepStoredData = false;
            m_storedDataError.clear();
        } else {
            // A failed decode may leave partial bytes, so the subclass is given empty data
            // instead.
            data.clear();
            refuseStoredData(error);
        }
        set_file_data(data);
    } catch (const std::bad_alloc&) {
        refuseStoredData("there is not enough memory to read it");
    } catch (const std::exception& e) {
        refuseStoredData(e.what());
    } catch (...) {
        refuseStoredData("reading it failed");
    }
}

// A model without the dictionary is a success with no data, which lets a new model be saved later.
bool SketchUpExtensionModel::readStoredData(std::vector<char>& data, std::string& error) {
    VALUE dictionary = getDictionary(m_sketchupModel, m_extension->m_dictionaryName, false);
    if (NIL_P(dictionary)) return true;
    storage::Layout layout;
    long long version = 2;
    if (!integerAttribute(dictionary, "serialization_v", version)) version = 2;
    // A missing version counts as 2, and so does any number other than 1.
    layout.version = version == 1 ? 1 : 2;
    bool sized = integerAttribute(dictionary, "buffer_size", layout.bufferSize) &&
                 integerAttribute(dictionary, "compressed_size", layout.compressedSize);
    if (!sized) {
        error = "the stored sizes are missing";
        return false;
    }
    // The sizes come from the file, so they are checked before one is cast to size_t and used to
    // work out the chunk count. Outside these limits no chunk is read and decode gets an empty
    // list.
    if (layout.bufferSize > 0 && layout.compressedSize > 0 &&
        static_cast<unsigned long long>(layout.compressedSize) <= storage::kMaxStoredBytes) {
        size_t count = storage::chunkSizes(layout.version, size_t(layout.compressedSize)).size();
        for (size_t i = 0; i < count; ++i) {
            std::vector<long long> chunk;
            // Reading stops at the first missing or malformed chunk. If four are expected and "2"
            // is absent, decode receives only "0" and "1" and judges the result.
            if (!arrayToChunk(rbx::call(dictionary, "[]", {rbx::utf8(std::to_string(i))}), chunk)) break;
            layout.chunks.push_back(std::move(chunk));
        }
    }
    return storage::decode(layout, data, error);
}

// An unregistered name selects nil, which returns the host to its own selection tool.
void SketchUpExtensionModel::select_tool(const std::string& name) {
    bool known = false;
    SketchUpToolInstance* instance = toolInstance(name, known);
    if (!known) {
        rbx::call(m_sketchupModel, "select_tool", {Qnil});
        return;
    }
    // A tool that is already active is dropped first, so that it is selected afresh.
    if (instance->active()) rbx::call(m_sketchupModel, "select_tool", {Qnil});
    rbx::call(m_sketchupModel, "select_tool", {instance->sketchup_tool()});
}

void SketchUpExtensionModel::toggle_tool(const std::string& name) {
    bool known = false;
    SketchUpToolInstance* instance = toolInstance(name, known);
    if (!known) {
        rbx::call(m_sketchupModel, "select_tool", {Qnil});
        return;
    }
    // Unlike select_tool, choosing the active tool again switches it off.
    rbx::call(m_sketchupModel, "select_tool", {instance->active() ? Qnil : instance->sketchup_tool()});
}

// Creates the instance on first use and keeps it by name, so later selections reuse the same Ruby
// tool object. The map owns it and callers only borrow the pointer. It is null when known is
// false, so callers test known first.
SketchUpToolInstance* SketchUpExtensionModel::toolInstance(const std::string& name, bool& known) {
    auto tool = m_extension->m_tools.find(name);
    known = tool != m_extension->m_tools.end();
    if (!known) return nullptr;
    auto found = m_toolInstancesByName.find(name);
    if (found != m_toolInstancesByName.end()) return found->second.get();
    boost::shared_ptr<SketchUpToolInstance> instance(tool->second->create_instance(this));
    m_toolInstancesByName[name] = instance;
    return instance.get();
}

// The id is a SketchUpExtension::RubyClass value passed as an int; the cast does not check its
// range.
bool SketchUpExtensionModel::is_of_class(VALUE value, int id) const {
    return m_extension->is_of_class(value, SketchUpExtension::RubyClass(id));
}

bool SketchUpExtensionModel::is_kind_of_class(VALUE value, int id) const {
    return m_extension->is_kind_of_class(value, SketchUpExtension::RubyClass(id));
}
