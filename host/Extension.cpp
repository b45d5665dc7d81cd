#include "host/Extension.h"

#include "engine/InstalledImages.h"
#include "engine/LayerInfo.h"
#include "host/ExtensionModel.h"
#include "host/RubyCall.h"
#include "host/RubyHelpers.h"
#include "host/RubyHostView.h"
#include "params/SysUtils.h"
#include "widgets/OrvGraphicLayout.h"

#include <wx/image.h>
#include <wx/log.h>

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// The settings key of the folders written to, one to a line, the newest last; and how many are kept.
const char* const kWrittenFolders = "written_folders";
const size_t kMaxWrittenFolders = 64;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

} // namespace

Extension::~Extension() {
    sys::setReplacingFolderHook(nullptr);
    m_videosFolder.clear();
}

void Extension::rememberWrittenFolder(const std::string& folder) {
    std::string given = folder;
    while (given.size() > 1 && given.back() == '/')
        given.pop_back();
    const std::string path =
        fs::absolute(given.empty() ? fs::path(".") : fs::path(given)).lexically_normal().string();
    if (path.find('\n') != std::string::npos) return;
    std::string text;
    kt::get_param(kWrittenFolders, m_settings, text);
    std::vector<std::string> folders = lines(text);
    if (std::find(folders.begin(), folders.end(), path) != folders.end()) return;
    folders.push_back(path);
    if (folders.size() > kMaxWrittenFolders) folders.erase(folders.begin());
    text.clear();
    for (const std::string& each : folders)
        text += each + "\n";
    m_settings[kWrittenFolders] = text;
    // Saved now: a process killed during the write it is about to make never saves its settings. The
    // settings' own folder, which that save writes to, is remembered with the next one.
    static bool saving = false;
    if (saving) return;
    saving = true;
    save_settings();
    saving = false;
}

void Extension::init() {
    // A process killed while it wrote a file left its temporary file beside it: those of the folders this
    // extension wrote to, older than this start, go; a process running now writes newer ones.
    {
        std::string text;
        kt::get_param(kWrittenFolders, m_settings, text);
        std::vector<std::string> folders = lines(text);
        if (!m_settingsPath.empty()) folders.push_back(m_settingsPath.parent_path().string());
        const double started = sys::getSeconds();
        for (const std::string& folder : folders)
            if (const int removed = sys::removeLeftoverTemporaries(folder, started))
                log("Removed " + std::to_string(removed) + " unfinished temporary file(s) in " + folder);
        sys::setReplacingFolderHook([this](const std::string& folder) { rememberWrittenFolder(folder); });
    }
    initRenderSettings();
    {
        // The PNG handler is there already; the library would say so on the console.
        wxLogNull quiet;
        wxInitAllImageHandlers();
    }
    wxLog::EnableLogging(false);
    // Layers look for pictures in the active model's folder and among the installed ones, and previews are
    // cached in the temporary folder: the engine knows these folders only from here.
    limnex::setExtensionFolders(m_extensionFolder, m_tmpFolder);
    limnex::setModelFolderLookup([](fs::path& folder) { return getActiveModelFolder(folder); });
    limnex::LayerInfo::init();
    registerLayerFamilies();
    installRubyHostView();
    probeSiblings();
    register_tool(new LimnexTool);
    define_module_function("applyEffect", RUBY_METHOD_FUNC(&Extension::applyEffect), 0);
    define_module_function("AOProgressCallback", RUBY_METHOD_FUNC(&Extension::AOProgressCallback), 2);
    rbx::setClassVariable(m_module, "@@BatchCallbacks", rb_ary_new());

    m_videosFolder = documentsFolder() / (m_productName + m_moduleSuffix) / "videos";
    m_renderingsFolder = m_userFolder / "renderings";
    for (const fs::path& folder : {m_videosFolder, m_renderingsFolder}) {
        boost::system::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) log("Cannot create the folder " + folder.string() + ": " + ec.message());
    }
    // Every bitmap the widgets and windows load by name is looked up here; no window exists yet.
    OrvaneWidgets::OrvGraphicLayout::addBitmapFolder(wxString((m_extensionFolder / "icons").wstring()));
    OrvaneWidgets::OrvGraphicLayout::setExtensionFolder(wxString(m_extensionFolder.wstring()));
}

void Extension::init_api() {
    define_module_function("renderFrameStart", RUBY_METHOD_FUNC(&Extension::renderFrameStart), 4);
    define_module_function("renderFramePause", RUBY_METHOD_FUNC(&Extension::renderFramePause), 1);
    define_module_function("renderFrameResume", RUBY_METHOD_FUNC(&Extension::renderFrameResume), 1);
    define_module_function("renderFrameStop", RUBY_METHOD_FUNC(&Extension::renderFrameStop), 1);
}

SketchUpExtensionModel* Extension::create_model() {
    return new ExtensionModel(this);
}

SketchUpExtensionModel* Extension::active_model() {
    SketchUpExtension* extension = theExtension();
    return extension && extension->m_running ? extension->active_model() : nullptr;
}

namespace {

// Runs f on the active model's product object; false without one.
template <class F> VALUE withModel(F f) {
    return rbx::boundary([&]() -> VALUE {
        ExtensionModel* model = dynamic_cast<ExtensionModel*>(Extension::active_model());
        return model ? f(*model) : Qfalse;
    });
}

} // namespace

VALUE Extension::applyEffect(VALUE) {
    return rbx::boundary([]() -> VALUE {
        if (!active_model()) return Qfalse;
        // Only on the user's own command: scripted renders and tool selections never wait on a modal
        // window. It runs the event loop, so the model is looked up afresh after it.
        theExtension()->show_welcome(nullptr);
        SketchUpExtensionModel* model = active_model();
        if (!model) return Qfalse;
        model->toggle_tool("Limnex");
        return Qtrue;
    });
}

VALUE Extension::AOProgressCallback(VALUE, VALUE progress, VALUE rendererId) {
    return withModel([&](ExtensionModel& model) { return model.AOProgressCallback(progress, rendererId); });
}

VALUE Extension::renderFrameStart(VALUE, VALUE fileName, VALUE options, VALUE callback, VALUE callbackData) {
    return withModel([&](ExtensionModel& model) {
        return model.renderFrameStart(fileName, options, callback, callbackData);
    });
}

VALUE Extension::renderFramePause(VALUE, VALUE value) {
    return withModel([&](ExtensionModel& model) { return model.renderFramePause(value); });
}

VALUE Extension::renderFrameResume(VALUE, VALUE value) {
    return withModel([&](ExtensionModel& model) { return model.renderFrameResume(value); });
}

VALUE Extension::renderFrameStop(VALUE, VALUE value) {
    return withModel([&](ExtensionModel& model) { return model.renderFrameStop(value); });
}
