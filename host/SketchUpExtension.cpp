/*
 * Runs the extension's life inside the host: dll_init brings up the toolkit, folders, log,
 * settings, translations and Ruby module in a fixed order, and dll_cleanup takes the running
 * extension down again. In between it keeps a registry of model objects, which init_model,
 * update_guids and remove_invalid_models hold in step with the host's documents, and a table of
 * tool instances. Settings live in one map that is read at start, merged with the subclass's
 * values and written at quit. Work queued in m_afterCleanup waits until model objects have been
 * let go.
 */
#include "host/SketchUpExtension.h"

#include "base/crash_handler.h"
#include "base/web_logger.h"
#include "engine/Log.h"
#include "host/EmbeddedApp.h"
#include "host/Platform.h"
#include "host/RubyCall.h"
#include "host/RubyHelpers.h"
#include "host/StartupSource.h"
#include "params/AnyMapIO.h"
#include "params/SysUtils.h"
#include "widgets/ModalDialogs.h"

#include <curl/curl.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>
#include <wx/uri.h>

#include <boost/filesystem.hpp>
#include <boost/tokenizer.hpp>
#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = boost::filesystem;

boost::shared_ptr<SketchUpExtension> SketchUpExtension::m_instance;
// Settings under these keys are held back from the subclass in dll_init. They stay in m_settings
// and are written again at quit.
const std::set<std::string> SketchUpExtension::m_reservedSettings = {"show_welcome"};

namespace {

// Real settings files hold some hundred bytes, paths and numbers; one of this size is no settings file,
// and reading it would hold up the host's start (the reader takes about a second for 64 MB).
const uintmax_t kSettingsFileLimit = uintmax_t(16) << 20;

// The environment wins over the settings, even when the variable is set to an empty text, which
// thus switches a setting off. With neither present the result is empty.
std::string settingString(const kt::parameter_map_t& settings, const char* key, const char* environment) {
    if (const char* value = std::getenv(environment)) return value;
    std::string value;
    kt::get_param(key, settings, value);
    return value;
}

// Why what stands at the settings file's name can be neither read nor replaced; empty for a file or nothing.
// Opening a named pipe or a device could wait for ever or act on it, so these are never opened.
std::string notASettingsFile(const fs::file_status& status) {
    // A regular file, a missing one and a status that could not be read all fall to the default
    // branch. Callers have to deal with the last two themselves.
    switch (status.type()) {
    case fs::directory_file:
        return "the settings file is a folder";
    case fs::fifo_file:
        return "the settings file is a named pipe";
    case fs::socket_file:
        return "the settings file is a socket";
    case fs::block_file:
    case fs::character_file:
        return "the settings file is a device";
    case fs::type_unknown:
        return "the settings file is not a regular file";
    default:
        return std::string();
    }
}

} // namespace

SketchUpExtension::SketchUpExtension() {
    // Made this early so that start-up is covered too. The settings map is still empty, so at this
    // point only the environment variables can supply the upload values.
    makeCrashHandler();
}

void SketchUpExtension::makeCrashHandler() {
    // The upload server, user and password and the web server are settings (never compiled in, never
    // logged); the constructor has none yet, start-up makes the handler again once the settings are read.
    std::string webHost;
    // Unlike the three upload values, the web host has no environment variable to override it.
    kt::get_param("web_host", m_settings, webHost);
    m_crashHandler.reset(new crash_handler_t(
        m_productName, m_moduleSuffix, "SketchUp",
        settingString(m_settings, "crash_upload_host", "LIMNEX_CRASH_UPLOAD_HOST"),
        settingString(m_settings, "crash_upload_user", "LIMNEX_CRASH_UPLOAD_USER"),
        settingString(m_settings, "crash_upload_password", "LIMNEX_CRASH_UPLOAD_PASSWORD"), webHost,
        "/crash_report.php"));
}

SketchUpExtension::~SketchUpExtension() {
    // Without the host's quit notification this runs during static destruction, after the interpreter has
    // gone: nothing may call into Ruby any more, and the model objects (with their tool instances, which
    // leave the instance table as they go) must go while that table still exists.
    m_running = false;
    m_models.clear();
    m_toolInstances.clear();
}

void SketchUpExtension::init_instance() {
    dll_init();
}

// The toolkit's standard paths are used only once its application object exists. If the toolkit
// could not start, the folder is built from HOME, and with HOME unset it is /tmp/Documents.
boost::filesystem::path SketchUpExtension::documentsFolder() {
    if (wxTheApp) return fs::path(wxStandardPaths::Get().GetDocumentsDir().utf8_string());
    const char* home = std::getenv("HOME");
    return fs::path(home ? home : "/tmp") / "Documents";
}

void SketchUpExtension::showStartupError(const std::string& text, const char* caption) {
    // The host's own message box: a modal window of ours would block the host before it has started.
    VALUE ui = rbx::constant(rb_cObject, "UI");
    if (!NIL_P(ui)) rbx::call(ui, "messagebox", {rbx::utf8(text + "\n\n" + caption)});
    // Until openLog has set the log path this line drops the text, so a fault in making the
    // folders reaches the user through the box alone.
    log(text);
}

// Each fault is logged, but the box appears once a session. A folder standing at the file's name,
// for example, is met at start and again at quit: two log lines, one box.
void SketchUpExtension::settingsCannotBeKept(const std::string& logLine, const std::string& reason) {
    log(logLine + ": " + reason);
    if (m_settingsFaultTold) return;
    m_settingsFaultTold = true;
    // The host's box, as for the other start-up faults; at quit our toolkit is already going.
    showStartupError(
        m_productName + " cannot keep its settings: " + reason +
            ".\nSettings changed in this session will be lost when SketchUp closes.\n\nSettings file: " +
            m_settingsPath.string(),
        "Warning!");
}

// The order carries the dependencies. Folders come before the log, the log before the settings
// whose faults it records, and the settings before the crash handler, the subclass and telemetry
// that read them. The Ruby module has to stand before the start-up source is evaluated, and init
// comes last, when all of this is in place.
void SketchUpExtension::dll_init() {
    fs::path moduleFolder(host::platform::moduleFolder());

    host::platform::beforeUserInterface();
    m_uiStarted = host::startEmbeddedApp();
    host::platform::afterUserInterface();
    // Before any other hook, so that it sees every dialog that really opens.
    if (m_uiStarted) OrvaneWidgets::ModalDialogs::install(&SketchUpExtension::enableSketchUpWindows);
    // Without a control from the platform the hook is left as it is, and enableSketchUpWindows
    // does nothing while it is null.
    if (host::platform::WindowControl control = host::platform::hostWindowControl())
        m_enableWindowsHook = control;
    m_extensionFolder = moduleFolder;
    // The sink asks for the extension at each message and does not capture this, so a message that
    // comes when there is no extension object is dropped.
    rbx::setErrorSink([](const std::string& text) {
        if (SketchUpExtension* extension = theExtension()) extension->log(text);
    });
    limnex::setLogSink([](const std::string& text) {
        if (SketchUpExtension* extension = theExtension()) extension->log(text);
    });

    // Start-up ends here without a Ruby module. The settings path is still empty as well, which
    // makes save_settings do nothing.
    if (!makeFolders()) return;
    openLog();
    readSettings();
    makeCrashHandler();

    kt::parameter_map_t forSubclass;
    for (const auto& entry : m_settings)
        if (!m_reservedSettings.count(entry.first)) forSubclass.insert(entry);
    set_settings(forSubclass);

    // curl wants its global set-up done before other threads use the library, so it comes ahead of
    // the telemetry logger.
    curl_global_init(CURL_GLOBAL_ALL);
    VALUE sketchup = rbx::constant(rb_cObject, "Sketchup");
    // Images are read and written without the toolkit too: the render API needs no window.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    setupTranslations();
    // A missing window is reported but does not end start-up: the Ruby module is still defined
    // below.
    if (!m_uiStarted)
        showStartupError(
            "The " + m_productName +
            " window is unavailable: the user interface library cannot start (no usable display).");

    web_logger_t::config_t telemetry;
    telemetry.host = settingString(m_settings, "telemetry_host", "LIMNEX_TELEMETRY_HOST");
    telemetry.path = settingString(m_settings, "telemetry_path", "LIMNEX_TELEMETRY_PATH");
    // The default applies when both the environment and the settings leave the path empty. Host
    // and key have no such default.
    if (telemetry.path.empty()) telemetry.path = "/log.php";
    telemetry.key = settingString(m_settings, "telemetry_key", "LIMNEX_TELEMETRY_KEY");
    m_webLogger.reset(new web_logger_t(telemetry));

    defineModule();

    VALUE dir = rbx::constant(rb_cObject, "Dir");
    // The working directory belongs to the whole process, host included, so it can change later;
    // init_model sets it again before it makes a model object.
    if (!NIL_P(dir)) rbx::call(dir, "chdir", {rbx::utf8(m_extensionFolder.string())});

    std::string versionText;
    if (!NIL_P(sketchup)) rbx::toString(rbx::call(sketchup, "version"), versionText);
    // Has to come before sendInitEvent, which puts these three numbers into its message.
    parseVersion(versionText, m_hostVersion);

    fillClasses();
    rbx::eval(host::kStartupSource);
    sendInitEvent();
    init();
}

bool SketchUpExtension::makeFolders() {
    m_userFolder = documentsFolder() / m_moduleName;
    m_tmpFolder = m_userFolder / "tmp";
    m_settingsFolder = m_userFolder / "settings";
    // The paths are references to the members assigned just above. The second text goes into the
    // message and tells the user what the folder is for.
    const struct {
        const fs::path& path;
        const char* holds;
    } folders[] = {
        {m_userFolder, "its settings and its log"},
        {m_tmpFolder, "its log and its temporary files"},
        {m_settingsFolder, "its settings"},
    };
    for (const auto& folder : folders) {
        // The documents folder itself may be missing on a fresh account; it is made with the user folder.
        boost::system::error_code ec;
        const fs::file_status status = fs::status(folder.path, ec);
        if (fs::exists(status)) continue;
        if (status.type() == fs::file_not_found) {
            // Looking for a missing folder can itself leave an error in ec. It is cleared so that
            // what is tested below is the outcome of the creation.
            ec.clear();
            fs::create_directories(folder.path, ec);
        }
        // An error other than a missing folder, such as a parent that may not be searched, skips
        // the creation and arrives here with ec still set.
        if (!ec) continue;
        showStartupError(m_productName + " cannot start: the folder " + folder.path.string() +
                         ", which holds " + folder.holds + ", cannot be created: " + ec.message() + ".");
        return false;
    }
    return true;
}

void SketchUpExtension::openLog() {
    m_logPath = m_tmpFolder / (m_moduleName + ".log");
    // A stream need not set errno when it fails to open. Zeroing it first keeps an old error out
    // of the message, and a value still 0 leaves the reason out.
    errno = 0;
    // Truncated at each start, so the log holds one session; log then appends to it.
    std::ofstream stream(m_logPath.string(), std::ios::out | std::ios::trunc);
    if (!stream) {
        const int error = errno;
        showStartupError(m_productName + " cannot write its log file " + m_logPath.string() +
                         (error ? std::string(": ") + std::strerror(error) : std::string()) +
                         ". It starts, but what it would log is lost.");
        return;
    }
    stream << m_moduleName << " log" << std::endl;
}

// The file is read into a local map, which replaces m_settings only when the whole of it was good.
// After any failure the map stays as it was and the defaults apply.
void SketchUpExtension::readSettings() {
    m_settingsPath = m_settingsFolder / "settings.bin";
    boost::system::error_code ec;
    const fs::file_status status = fs::status(m_settingsPath, ec);
    // A folder reads as a file that ends at once, a named pipe blocks the open, and nothing can be written
    // over either.
    const std::string notAFile = notASettingsFile(status);
    // What stands there is left in place and not moved aside. save_settings makes the same test
    // and refuses to write over it.
    if (!notAFile.empty()) return settingsCannotBeKept("Cannot read the settings file", notAFile);
    // No file is the normal case of a first start, so nothing is logged.
    if (!fs::exists(status)) return;
    // Reading a file of gigabytes would hold up the host's start for many seconds.
    const uintmax_t size = fs::file_size(m_settingsPath, ec);
    // A size that cannot be read is no verdict on the file; opening and reading it below will show
    // the real error.
    if (!ec && size > kSettingsFileLimit) {
        std::string kept;
        const bool aside = sys::keepAside(m_settingsPath.string(), kept);
        const std::string keptText =
            aside ? "it was kept as " + kept : "it could not be kept aside and will be replaced at quit";
        log("Cannot read the settings file: it holds " + std::to_string(size) + " bytes, more than the " +
            std::to_string(kSettingsFileLimit) + " a settings file may hold; " + keptText);
        // The log gets the exact size and the box whole megabytes: 20,971,520 bytes divided by
        // 1,048,576 is shown as 20.
        showStartupError(m_productName + " did not read its settings file " + m_settingsPath.string() +
                             ": at " + std::to_string(size / (1u << 20)) +
                             " MB it is far larger than any settings file, so it is damaged.\n" +
                             (aside ? "It was kept as " + kept + ", and " : "") + m_productName +
                             " starts with its default settings.",
                         "Warning!");
        return;
    }
    try {
        std::ifstream stream(m_settingsPath.string(), std::ios::binary);
        if (!stream) throw std::runtime_error("cannot open the file");
        kt::parameter_map_t settings;
        iface::read(stream, settings);
        // A file that holds more than one map was cut short or overwritten: what was read is only part
        // of the user's settings.
        if (stream.peek() != std::char_traits<char>::eof())
            throw std::runtime_error("the file holds data after its settings");
        // Reached only after the check for trailing data, since a throw above leaves m_settings
        // untouched.
        m_settings.swap(settings);
    } catch (const std::exception& e) {
        // The unreadable file is kept aside, so that the settings written at quit do not destroy it.
        std::string kept;
        const bool aside = sys::keepAside(m_settingsPath.string(), kept);
        log(std::string("Cannot read the settings file: ") + e.what() +
            (aside ? "; it was kept as " + fs::path(kept).filename().string() : ""));
    }
}

void SketchUpExtension::setupTranslations() {
    // Without the toolkit no catalogues are loaded, and texts appear as they are written in the
    // source.
    if (!m_uiStarted) return;
    wxLogNull quiet;
    // Owned through a plain pointer; dll_cleanup deletes it before the toolkit is shut down.
    m_locale = new wxLocale();
    m_locale->Init(wxLANGUAGE_ENGLISH_US, wxLOCALE_LOAD_DEFAULT);
    if (wxTranslations* translations = wxTranslations::Get()) {
        std::string language;
        VALUE sketchup = rbx::constant(rb_cObject, "Sketchup");
        // The locale stays US English, while the message catalogues follow the language of the
        // host. If the host gives none, the toolkit makes its own choice.
        if (!NIL_P(sketchup) && rbx::toString(rbx::call(sketchup, "os_language"), language))
            translations->SetLanguage(wxString::FromUTF8(language));
        // The folder has to be known before AddCatalog, which searches for the catalogue files at
        // once.
        wxFileTranslationsLoader::AddCatalogLookupPathPrefix(
            wxString::FromUTF8((m_extensionFolder / "Resources").string()));
        translations->AddCatalog("SketchUpExtension");
        translations->AddCatalog(wxString::FromUTF8(m_productName));
    }
}

void SketchUpExtension::define_module_function(const char* name, VALUE (*function)(ANYARGS), int arity) {
    VALUE module = m_module;
    // The interpreter's own function: the header's macro form wants the arity as a constant.
    rbx::protect([&] { (rb_define_module_function)(module, name, function, arity); });
}

void SketchUpExtension::defineModule() {
    const char* moduleName = m_moduleName.c_str();
    VALUE module = Qnil;
    // Ruby raises a TypeError when the name is already taken by something that is not a module,
    // hence the protected call.
    rbx::protect([&] { module = rb_define_module(moduleName); });
    m_module = module;
    // Tells the garbage collector that this member holds a live reference. It is the address that
    // is registered, so the member must stay where it is while the interpreter runs.
    rb_gc_register_address(&m_module);

    struct Function {
        const char* name;
        VALUE (*function)(ANYARGS);
        int arity;
    };
// The Ruby name is made from the C++ name, so renaming a member function here also renames what
// Ruby code has to call.
#define LIMNEX_FUNCTION(name, arity)                                                                         \
    { #name, RUBY_METHOD_FUNC(&SketchUpExtension::name), arity }
    // The number counts Ruby arguments without the receiver, which is passed in front of them: a
    // function listed with 2 takes three values. It must match the C++ signature, as the cast
    // hides a mismatch from the compiler.
    static const Function functions[] = {
        LIMNEX_FUNCTION(newModel, 1),
        LIMNEX_FUNCTION(openModel, 1),
        LIMNEX_FUNCTION(activateModel, 1),
        LIMNEX_FUNCTION(quit, 0),
        LIMNEX_FUNCTION(saveModel, 1),
        LIMNEX_FUNCTION(preSaveModel, 1),
        LIMNEX_FUNCTION(activePathChanged, 1),
        LIMNEX_FUNCTION(deleteModel, 1),
        LIMNEX_FUNCTION(eraseAll, 1),
        LIMNEX_FUNCTION(explode, 1),
        LIMNEX_FUNCTION(transactionAbort, 1),
        LIMNEX_FUNCTION(transactionCommit, 1),
        LIMNEX_FUNCTION(transactionEmpty, 1),
        LIMNEX_FUNCTION(transactionRedo, 1),
        LIMNEX_FUNCTION(transactionStart, 1),
        LIMNEX_FUNCTION(transactionUndo, 1),
        LIMNEX_FUNCTION(elementAdded, 2),
        LIMNEX_FUNCTION(elementModified, 2),
        LIMNEX_FUNCTION(elementRemoved, 2),
        LIMNEX_FUNCTION(activeSectionPlaneChanged, 1),
        LIMNEX_FUNCTION(layerChanged, 2),
        LIMNEX_FUNCTION(layerFolderChanged, 2),
        LIMNEX_FUNCTION(materialChange, 2),
        LIMNEX_FUNCTION(materialRemove, 2),
        LIMNEX_FUNCTION(shadowInfoChanged, 2),
        LIMNEX_FUNCTION(renderingOptionsChanged, 2),
        LIMNEX_FUNCTION(activeToolChanged, 3),
        LIMNEX_FUNCTION(toolStateChanged, 4),
        LIMNEX_FUNCTION(toolActivate, 2),
        LIMNEX_FUNCTION(toolDeactivate, 2),
        LIMNEX_FUNCTION(toolSuspend, 2),
        LIMNEX_FUNCTION(toolResume, 2),
        LIMNEX_FUNCTION(toolDraw, 2),
        LIMNEX_FUNCTION(toolGetMenu, 2),
        LIMNEX_FUNCTION(viewChanged, 2),
        LIMNEX_FUNCTION(onTimer, 0),
        LIMNEX_FUNCTION(help, 0),
        LIMNEX_FUNCTION(forums, 0),
        LIMNEX_FUNCTION(initAPI, 2),
    };
#undef LIMNEX_FUNCTION
    for (const Function& f : functions)
        define_module_function(f.name, f.function, f.arity);
}

// Splits at blanks and punctuation and takes at most three numbers; missing ones stay 0.
// "23.1.340" gives 23, 1, 340 and "8.0" gives 8, 0, 0. A token that is no number still uses up its
// place, so "24.1b.5" gives 24, 0, 5.
void SketchUpExtension::parseVersion(const std::string& text, int out[3]) {
    out[0] = out[1] = out[2] = 0;
    boost::tokenizer<boost::char_delimiters_separator<char>> tokens(text);
    int index = 0;
    for (const std::string& token : tokens) {
        if (index == 3) break;
        char* end = nullptr;
        long value = std::strtol(token.c_str(), &end, 10);
        // A token that is not a whole number leaves its number 0.
        if (end && *end == '\0' && !token.empty()) out[index] = int(value);
        ++index;
    }
}

void SketchUpExtension::fillClasses() {
    // The position in this list is the RubyClass value, so the names have to stay in the order of
    // that enumeration.
    static const char* const names[rbClassCount] = {"Sketchup",
                                                    "AttributeDictionary",
                                                    "AttributeDictionaries",
                                                    "Entity",
                                                    "Drawingelement",
                                                    "ComponentDefinition",
                                                    "ComponentInstance",
                                                    "DefinitionList",
                                                    "Group",
                                                    "Face",
                                                    "Edge",
                                                    "ConstructionPoint",
                                                    "SectionPlane",
                                                    "Model",
                                                    "Image",
                                                    "Geom",
                                                    "Transformation",
                                                    "Point3d",
                                                    "Vector3d",
                                                    "Vertex",
                                                    "Material",
                                                    "Color"};
    VALUE sketchup = rbx::constant(rb_cObject, "Sketchup");
    VALUE geom = rbx::constant(rb_cObject, "Geom");
    // Sketchup and Geom are top-level modules. The ids from rbTransformation to rbVector3d are
    // looked up inside Geom and the others inside Sketchup. Where the enclosing module is absent
    // the entry becomes nil, and no lookup is tried.
    for (int id = 0; id < rbClassCount; ++id) {
        VALUE value;
        if (id == rbSketchup) {
            value = sketchup;
        } else if (id == rbGeom) {
            value = geom;
        } else if (id >= rbTransformation && id <= rbVector3d) {
            value = NIL_P(geom) ? Qnil : rbx::constant(geom, names[id]);
        } else {
            value = NIL_P(sketchup) ? Qnil : rbx::constant(sketchup, names[id]);
        }
        m_classes[RubyClass(id)] = value;
    }
}

std::string SketchUpExtension::machine_id() const {
    std::string id;
    kt::get_param("machine_id", m_settings, id);
    return id;
}

void SketchUpExtension::sendInitEvent() {
    // A random identifier is made the first time and goes into the settings map. It lasts beyond
    // this session only if save_settings can write the file at quit.
    if (machine_id().empty()) {
        kt::set_param("machine_id", m_settings, boost::uuids::to_string(boost::uuids::random_generator()()));
    }
    std::ostringstream params;
    // The fields are positional and parted by blanks: host version, platform name, product
    // version, P or M, then R. Host 23.1.340 with product 3.2.1 on a pro host gives "23.1.340",
    // the platform name, "3.2.1 P R".
    params << m_hostVersion[0] << "." << m_hostVersion[1] << "." << m_hostVersion[2] << " "
           << host::platform::telemetryName() << " " << m_productVersion[0] << "." << m_productVersion[1]
           << "." << m_productVersion[2] << " ";
    VALUE sketchup = rbx::constant(rb_cObject, "Sketchup");
    params << (!NIL_P(sketchup) && RTEST(rbx::call(sketchup, "is_pro?")) ? "P" : "M") << " R";
    // An optional file beside the extension; its first line is appended as a last field. Without
    // the file the message simply ends earlier.
    std::ifstream src((m_extensionFolder / "src").string());
    std::string line;
    if (src && std::getline(src, line)) params << " " << line;
    web_log("init", params.str());
}

// The file is opened and closed for each text, so that lines written before a crash are already on
// disk. Texts that arrive before openLog, or that cannot be written, are dropped silently.
void SketchUpExtension::log(const std::string& text) {
    if (m_logPath.empty()) return;
    std::ofstream stream(m_logPath.string(), std::ios::app);
    if (stream) stream << text << std::endl;
}

void SketchUpExtension::web_log(const std::string& type, const std::string& params) {
    // There is no logger before dll_init has made it, nor after dll_cleanup has released it;
    // events at those times are dropped.
    if (!m_webLogger) return;
    std::ostringstream version;
    version << m_productVersion[0] << "." << m_productVersion[1] << "." << m_productVersion[2];
    m_webLogger->log(
        web_logger_t::event_t(type, m_productName, version.str(), machine_id(), params, "", false));
}

namespace {

// The address rebuilt from its parsed parts: every character not allowed where it stands is percent-encoded
// (a blank in the product name reaches the server as %20); existing escapes are kept.
std::string url_encode(const std::string& address) {
    return wxURI(wxString::FromUTF8(address.c_str())).BuildURI().utf8_string();
}

// The address of a page of the web server's site; empty when no web server is configured.
std::string pageUrl(const kt::parameter_map_t& settings, const std::string& page, const std::string& product,
                    const int version[3]) {
    std::string host;
    kt::get_param("web_host", settings, host);
    if (host.empty()) return "";
    std::ostringstream url;
    // The product name goes in as it is, since the whole address is encoded at the end. Version
    // numbers 3, 2 and 1 end the query with pv=3.2.1.
    url << "http://" << host << "/" << page << "?pn=" << product << "&pv=" << version[0] << "." << version[1]
        << "." << version[2];
    return url_encode(url.str());
}

void openInBrowser(const std::string& url) {
    VALUE ui = rbx::constant(rb_cObject, "UI");
    if (NIL_P(ui)) return;
    // An empty address means that no web server is configured, which the user is told in the
    // host's box instead of getting an empty browser page.
    if (url.empty()) {
        const wxString text = wxGetTranslation("No web address is configured for the help and forum pages.");
        rbx::call(ui, "messagebox", {rbx::utf8(text.utf8_string())});
        return;
    }
    rbx::call(ui, "openURL", {rbx::utf8(url)});
}

} // namespace

std::string SketchUpExtension::help_url() const {
    return pageUrl(m_settings, "help.php", m_productName, m_productVersion);
}

void SketchUpExtension::on_help() {
    openInBrowser(help_url());
}

void SketchUpExtension::on_forums() {
    openInBrowser(pageUrl(m_settings, "forums.php", m_productName, m_productVersion));
}

void (*SketchUpExtension::m_enableWindowsHook)(bool) = nullptr;

// Handed to the modal dialogs at start-up as a plain function, which is why both it and the hook
// it calls are static.
void SketchUpExtension::enableSketchUpWindows(bool enable) {
    if (m_enableWindowsHook) m_enableWindowsHook(enable);
}

void SketchUpExtension::save_settings() {
    // Empty when start-up stopped before readSettings; there is then no place to write to.
    if (m_settingsPath.empty()) return;
    kt::parameter_map_t extra;
    get_settings(extra);
    // The subclass's values win over the stored ones. Keys that it does not return, such as the
    // reserved settings and the machine identifier, keep what they had.
    for (const auto& entry : extra)
        m_settings[entry.first] = entry.second;

    boost::system::error_code ec;
    // Tested again although readSettings did so, because something else may stand at that name by
    // now.
    const std::string notAFile = notASettingsFile(fs::status(m_settingsPath, ec));
    if (!notAFile.empty()) return settingsCannotBeKept("Cannot save the settings", notAFile);
    // Written beside the file and renamed over it, so that a failed write leaves the old settings.
    try {
        // The whole map is turned into bytes in memory first, so an error in doing so happens
        // before the file is touched.
        std::ostringstream bytes;
        iface::write(bytes, m_settings);
        const std::string data = bytes.str();
        sys::replaceFile(m_settingsPath.string(), data.data(), data.size());
    } catch (const std::exception& e) {
        settingsCannotBeKept("Cannot save the settings", e.what());
    }
}

void SketchUpExtension::cleanup_models() {
    // The loop runs over a copy, so a cleanup that changes the registry cannot disturb it, and
    // each model object stays alive until all have been cleaned up.
    std::vector<model_entry_t> entries(m_models.begin(), m_models.end());
    for (const model_entry_t& entry : entries)
        entry.model->cleanup();
    m_models.clear();
    // Unless something else shares them, the model objects are destroyed here, when the registry
    // is already empty. The tool instance table is cleared after this, because instances take
    // themselves out of it as they go.
    entries.clear();
    m_toolInstances.clear();
}

// The first test lets a second call do nothing. The timer is stopped first, so that it cannot tick
// into half-dismantled state, and the settings are saved after the cleanups, so that values
// changed there are still stored. The toolkit goes last, once the models and the locale that use
// it are gone.
void SketchUpExtension::dll_cleanup() {
    if (!m_running) return;
    if (m_module) {
        VALUE ui = rbx::constant(rb_cObject, "UI");
        VALUE timer = rbx::classVariable(m_module, "@@timer_id");
        if (!NIL_P(ui) && !NIL_P(timer)) rbx::call(ui, "stop_timer", {timer});
    }
    cleanup();
    cleanup_models();
    run_calls_after_cleanup();
    save_settings();
    m_webLogger.reset();
    delete m_locale;
    m_locale = nullptr;
    host::platform::beforeUserInterfaceExit();
    OrvaneWidgets::ModalDialogs::uninstall();
    host::exitEmbeddedApp();
    m_running = false;
}

// Finds by the identity of the host's object, not by its GUID. The pointer is borrowed and holds
// only while the registry keeps the model.
SketchUpExtensionModel* SketchUpExtension::find_model(VALUE model) {
    auto& index = m_models.get<key_sketchup_model_t>();
    auto found = index.find(model);
    return found == index.end() ? nullptr : found->model.get();
}

// Gives the model object for the host's active document and makes it if there is none. Making one
// cleans up and drops all the others first. Null means that there is no document with a GUID, or
// that the switch has to wait for an open dialog; callers must be ready for both.
SketchUpExtensionModel* SketchUpExtension::init_model() {
    std::string guid = getActiveModelGUID();
    if (guid.empty()) return nullptr;
    auto& byGuid = m_models.get<key_guid_t>();
    auto found = byGuid.find(guid);
    if (found != byGuid.end()) return found->model.get();
    // The switch would destroy the model object, and its window, under a dialog that waits for the user:
    // it is made once the dialog is answered, by the next tick of the timer.
    if (OrvaneWidgets::ModalDialogs::open() > 0) return nullptr;

    VALUE active = getActiveModel();
    std::vector<model_entry_t> entries(m_models.begin(), m_models.end());
    // Documents being left write their data before they are dropped. An entry for the document
    // that is still active, found when its GUID has changed, is passed over.
    for (const model_entry_t& entry : entries)
        if (entry.sketchup_model != active) entry.model->write_file();
    // This copy also shares ownership; letting it go here allows cleanup_models to really destroy
    // the objects.
    entries.clear();
    cleanup_models();

    fs::current_path(m_extensionFolder);
    boost::shared_ptr<SketchUpExtensionModel> model(create_model());
    // Registered before onInit and read_file, so that code they run can already find the model
    // through the registry.
    m_models.insert(model_entry_t{model, model->m_sketchupModel, guid});
    model->onInit();
    model->read_file();
    run_calls_after_cleanup();
    // The calls may have changed the registry; the caller gets the object it holds now.
    return find_model(active);
}

void SketchUpExtension::run_calls_after_cleanup() {
    // The queue is emptied into a local list before anything runs. A call that queues another one
    // therefore cannot upset the loop, and the new one waits for the next run.
    std::vector<std::function<void()>> calls;
    calls.swap(m_afterCleanup);
    for (const auto& call : calls)
        call();
}

void SketchUpExtension::update_guids() {
    // Collected first and changed afterwards, because erasing from the registry while walking
    // through it would break the walk.
    std::set<boost::shared_ptr<SketchUpExtensionModel>> changed;
    for (const model_entry_t& entry : m_models)
        if (getModelGUID(entry.sketchup_model) != entry.guid) changed.insert(entry.model);
    for (const auto& model : changed) {
        auto& index = m_models.get<key_sketchup_model_t>();
        auto found = index.find(model->m_sketchupModel);
        // The GUID is one of the registry's keys, so the entry is taken out and inserted anew
        // instead of being altered. The set above keeps the model object alive in the meantime.
        if (found != index.end()) index.erase(found);
        std::string guid = getModelGUID(model->m_sketchupModel);
        // A model that no longer has a GUID is not put back, and its object goes when the set
        // does.
        if (!guid.empty()) m_models.insert(model_entry_t{model, model->m_sketchupModel, guid});
    }
}

void SketchUpExtension::remove_invalid_models() {
    // As for a switch of models: a closed model's object goes once its dialogs are answered.
    if (OrvaneWidgets::ModalDialogs::open() > 0) return;
    std::set<boost::shared_ptr<SketchUpExtensionModel>> invalid;
    for (const model_entry_t& entry : m_models) {
        VALUE valid = rbx::call(entry.sketchup_model, "valid?");
        // Of the replies to "valid?" only a plain false counts as closed, so a nil does not
        // condemn the model. A document without a GUID is dropped as well.
        if (valid == Qfalse || getModelGUID(entry.sketchup_model).empty()) invalid.insert(entry.model);
    }
    for (const auto& model : invalid)
        m_models.get<key_model_t>().erase(model.get());
    // The set held the last registry references. Clearing it destroys the objects after the
    // registry has let go of them and before the queued calls run.
    invalid.clear();
    run_calls_after_cleanup();
}

void SketchUpExtension::register_tool(SketchUpTool* tool) {
    // A rejected tool stays its caller's: ownership passes only with a successful registration.
    if (m_tools.count(tool->name()))
        throw std::runtime_error("A tool with the same name has already been registered");
    m_tools[tool->name()] = boost::shared_ptr<SketchUpTool>(tool);
}

// The table holds plain pointers and owns nothing, so an instance has to be removed before it is
// destroyed.
void SketchUpExtension::add_tool_instance(SketchUpToolInstance* instance) {
    m_toolInstances.insert(instance);
}

void SketchUpExtension::remove_tool_instance(SketchUpToolInstance* instance) {
    m_toolInstances.get<key_instance_t>().erase(instance);
}

// Matches the Ruby tool object by identity and gives null for a tool that is not ours.
SketchUpToolInstance* SketchUpExtension::tool_instance_by_tool(VALUE tool) {
    auto& index = m_toolInstances.get<key_instance_tool_t>();
    auto found = index.find(tool);
    return found == index.end() ? nullptr : *found;
}

// Gives nil both for an id that was never filled in and for a class the host does not have.
VALUE SketchUpExtension::rb_class(RubyClass id) const {
    auto found = m_classes.find(id);
    return found == m_classes.end() ? Qnil : found->second;
}

bool SketchUpExtension::is_of_class(VALUE value, RubyClass id) const {
    return RTEST(rbx::call(value, "instance_of?", {rb_class(id)}));
}

// Ruby's "is_a?" covers the exact class too, so the first test is a short cut and does not change
// the result.
bool SketchUpExtension::is_kind_of_class(VALUE value, RubyClass id) const {
    return is_of_class(value, id) || RTEST(rbx::call(value, "is_a?", {rb_class(id)}));
}

bool SketchUpExtension::is_of_class(VALUE value, const char* name) const {
    std::string className = rb_class_name(value);
    if (className == name) return true;
    // "Sketchup::" has 10 characters, so "Sketchup::Face" is compared as "Face" and callers can
    // leave the prefix out. The length test keeps substr inside the text.
    return className.size() > 10 && className.substr(10) == name;
}

// Gives an empty text for an anonymous class, whose name is nil in Ruby.
std::string SketchUpExtension::rb_class_name(VALUE value) const {
    std::string name;
    rbx::toString(rbx::call(rbx::call(value, "class"), "name"), name);
    return name;
}
