// The module started by a real Ruby interpreter inside the stand-in host.
#include "HostRun.h"

#include "../base/TestHttpServer.h"
#include "base/security.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

kt::parameter_map_t someSettings() {
    kt::parameter_map_t settings;
    settings["auto_update"] = true;
    settings["resolution_x"] = 1024;
    settings["presets_path"] = std::string("/home/someone/presets");
    settings["machine_id"] = std::string("test machine");
    settings["show_welcome"] = false;
    return settings;
}

TEST_F(HostRun, StartsThroughTheLoaderAndWritesTheSettingsAtQuit) {
    const std::string expected = encode(someSettings());
    writeFile(settingsPath(), expected);
    ASSERT_EQ(0, run(LIMNEX_LOADER, "startup.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;
    EXPECT_EQ(expected, readFile(settingsPath()));
    EXPECT_FALSE(fs::exists(settingsPath().string() + ".tmp"));
}

// What the telemetry service reads from a request: the query under the field, deciphered.
std::string decodeTarget(const std::string& target, const std::string& key) {
    const std::string field = "encdata2=";
    const size_t at = target.find(field);
    if (at == std::string::npos) return "<no field>";
    using namespace kt::security;
    std::string query = decryptRijndael(base64ToString(urlDecode(target.substr(at + field.size()))), key);
    while (!query.empty() && query.back() == '\0')
        query.pop_back();
    return query;
}

TEST_F(HostRun, TelemetryEventsGoToTheConfiguredServiceAndNeverToTheLog) {
    TestHttpServer server;
    const std::string key = "0123456789abcdef";
    const std::string host = "127.0.0.1:" + std::to_string(server.port());
    m_environment = "LIMNEX_TELEMETRY_HOST=" + host + " LIMNEX_TELEMETRY_KEY=" + key;
    writeFile(settingsPath(), encode(someSettings()));
    ASSERT_EQ(0, run(LIMNEX_LOADER, "startup.rb", LIMNEX_EXAMPLES "/house.json")) << m_output;

    std::vector<std::string> queries;
    for (const auto& request : server.requests())
        queries.push_back(decodeTarget(request.target, key));
    ASSERT_GE(queries.size(), 3u);
    const std::string init = queries[0];
    EXPECT_EQ(0u, init.find("et=init&pn=Limnex&pv=3.1.1&mid=test machine&ep=21.")) << init;
    EXPECT_NE(std::string::npos, init.find(" Lin 3.1.1 ")) << init;
    EXPECT_NE(std::string::npos, queries[1].find("et=file&")) << queries[1];
    EXPECT_NE(std::string::npos, queries[1].find("&ep=house.json&")) << queries[1];
    bool api = false;
    for (const std::string& q : queries)
        api = api || q.find("et=iapi&") == 0;
    EXPECT_TRUE(api);
    for (const std::string& q : queries) {
        if (q.find("et=iapi&") == 0) {
            EXPECT_NE(std::string::npos, q.find("&ep=sixteen le&")) << q;
        }
    }

    std::string log = readFile(m_home / "LimnexEx" / "tmp" / "LimnexEx.log");
    EXPECT_EQ(std::string::npos, log.find(key));
    EXPECT_EQ(std::string::npos, log.find(host));
}

// The parameters of the latest "init" event: the field "ep" of its query.
std::string initParameters(TestHttpServer& server, const std::string& key) {
    std::string parameters = "<no init event>";
    for (const auto& request : server.requests()) {
        const std::string query = decodeTarget(request.target, key);
        const size_t at = query.find("&ep=");
        if (query.find("et=init&") == 0 && at != std::string::npos)
            parameters = query.substr(at + 4, query.find('&', at + 4) - (at + 4));
    }
    return parameters;
}

TEST_F(HostRun, TheInitEventEndsWithTheFirstLineOfTheSourceFile) {
    TestHttpServer server;
    const std::string key = "0123456789abcdef";
    m_environment =
        "LIMNEX_TELEMETRY_HOST=127.0.0.1:" + std::to_string(server.port()) + " LIMNEX_TELEMETRY_KEY=" + key;
    // A private copy of the loader and the module, so that the "src" file beside them is this test's own.
    const fs::path loader(LIMNEX_LOADER), folder = m_home / "extension";
    fs::create_directories(folder);
    const std::string module = "LimnexEx_2021_linux_x64_3_1_1.so";
    fs::copy_file(loader, folder / loader.filename());
    fs::copy_file(loader.parent_path() / module, folder / module);
    fs::copy_file(loader.parent_path() / (module + ".digest"), folder / (module + ".digest"));
    ASSERT_EQ(0, run((folder / loader.filename()).string(), "quit.rb")) << m_output;
    const std::string without = initParameters(server, key);
    EXPECT_EQ(without.substr(without.size() - 2), " R") << without;

    writeFile(folder / "src", "abc\nsecond line\n");
    ASSERT_EQ(0, run((folder / loader.filename()).string(), "quit.rb")) << m_output;
    EXPECT_EQ(initParameters(server, key), without + " abc");
}

TEST_F(HostRun, AFirstStartWritesTheSettingsItMade) {
    ASSERT_EQ(0, run(LIMNEX_LOADER, "quit.rb")) << m_output;
    std::istringstream in(readFile(settingsPath()));
    kt::parameter_map_t settings;
    iface::read(in, settings);
    EXPECT_EQ(1u, settings.count("machine_id"));
    EXPECT_EQ(encode(settings), readFile(settingsPath()));
}

TEST_F(HostRun, ADamagedSettingsFileIsKeptAside) {
    const std::string damaged = encode(someSettings()).substr(0, 20);
    writeFile(settingsPath(), damaged);
    ASSERT_EQ(0, run(LIMNEX_LOADER, "quit.rb")) << m_output;
    EXPECT_EQ(damaged, readFile(settingsPath().string() + ".damaged"));
    std::istringstream in(readFile(settingsPath()));
    kt::parameter_map_t settings;
    EXPECT_NO_THROW(iface::read(in, settings));
    std::string log = readFile(m_home / "LimnexEx" / "tmp" / "LimnexEx.log");
    EXPECT_NE(std::string::npos, log.find("Cannot read the settings file")) << log;
}

// Files that parse only in part hold only part of the user's settings; they are kept aside whole.
TEST_F(HostRun, SettingsThatParseOnlyInPartAreKeptAside) {
    const std::string good = encode(someSettings());
    std::string lowered = good;
    lowered[0] = char(good[0] - 2);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"lowered count", lowered},
        {"all zeros", std::string(64, '\0')},
        {"junk after the settings", good + "junk"},
    };
    for (const auto& c : cases) {
        writeFile(settingsPath(), c.bytes);
        ASSERT_EQ(0, run(LIMNEX_LOADER, "quit.rb")) << c.name << "\n" << m_output;
        EXPECT_EQ(c.bytes, readFile(settingsPath().string() + ".damaged")) << c.name;
        std::string log = readFile(m_home / "LimnexEx" / "tmp" / "LimnexEx.log");
        EXPECT_NE(std::string::npos, log.find("Cannot read the settings file")) << c.name << "\n" << log;
        fs::remove(settingsPath().string() + ".damaged");
    }
}

// A second damaged file is kept beside the first, and the file written at quit never goes through a
// link that someone left at the old temporary name.
TEST_F(HostRun, ASecondDamagedSettingsFileKeepsTheFirstCopy) {
    const std::string first = encode(someSettings()).substr(0, 20);
    writeFile(settingsPath(), first);
    ASSERT_EQ(0, run(LIMNEX_LOADER, "quit.rb")) << m_output;
    const std::string second = encode(someSettings()) + "x";
    writeFile(settingsPath(), second);
    const fs::path victim = m_home / "victim.txt";
    writeFile(victim, "not the settings");
    fs::create_symlink(victim, settingsPath().string() + ".tmp");
    ASSERT_EQ(0, run(LIMNEX_LOADER, "quit.rb")) << m_output;
    EXPECT_EQ(first, readFile(settingsPath().string() + ".damaged"));
    EXPECT_EQ(second, readFile(settingsPath().string() + ".damaged.2"));
    EXPECT_EQ("not the settings", readFile(victim));
    std::istringstream in(readFile(settingsPath()));
    kt::parameter_map_t settings;
    EXPECT_NO_THROW(iface::read(in, settings));
    EXPECT_EQ(1u, settings.count("machine_id"));
}

// A folder at the settings file's name can be neither read nor replaced: the fault is named in the log and
// the folder is left as it is.
TEST_F(HostRun, AFolderAtTheSettingsFileNameIsNamedAndTheUserToldOnce) {
    fs::create_directories(settingsPath() / "inside");
    ASSERT_EQ(0, run(LIMNEX_LOADER, "settings_folder.rb")) << m_output;
    const std::string log = readFile(m_home / "LimnexEx" / "tmp" / "LimnexEx.log");
    EXPECT_NE(std::string::npos, log.find("Cannot read the settings file: the settings file is a folder"))
        << log;
    EXPECT_NE(std::string::npos, log.find("Cannot save the settings: the settings file is a folder")) << log;
    EXPECT_EQ(std::string::npos, log.find("ends early")) << log;
    EXPECT_TRUE(fs::is_directory(settingsPath() / "inside"));
}

// A named pipe at the settings file's name is treated as the folder is: opened for reading it would wait for
// a writer for ever, so it is never opened, and it is left as it is. A watcher opens the pipe for writing
// whenever a reader waits on it, so that a start-up that opens it ends instead of hanging.
TEST_F(HostRun, ANamedPipeAtTheSettingsFileNameIsNeverOpenedAndTheUserToldOnce) {
    fs::create_directories(settingsPath().parent_path());
    ASSERT_EQ(0, ::mkfifo(settingsPath().c_str(), 0600));
    std::atomic<bool> finished{false}, openedForReading{false};
    std::thread watcher([&] {
        while (!finished) {
            const int fd = ::open(settingsPath().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                openedForReading = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    m_environment = "EXPECT_REASON='the settings file is a named pipe'";
    const int status = run(LIMNEX_LOADER, "settings_folder.rb");
    finished = true;
    watcher.join();
    EXPECT_EQ(0, status) << m_output;
    EXPECT_FALSE(openedForReading) << "start-up waited on the pipe";
    const std::string log = readFile(m_home / "LimnexEx" / "tmp" / "LimnexEx.log");
    EXPECT_NE(std::string::npos, log.find("Cannot read the settings file: the settings file is a named pipe"))
        << log;
    EXPECT_NE(std::string::npos, log.find("Cannot save the settings: the settings file is a named pipe"))
        << log;
    EXPECT_TRUE(fs::is_other(settingsPath()));
    EXPECT_FALSE(fs::exists(settingsPath().string() + ".damaged"));
}

// Reading a settings file of gigabytes held up the start for half a minute: one past the bound is kept aside
// unread and the user told once; one at the bound is read.
TEST_F(HostRun, ASettingsFileFarLargerThanAnyIsKeptAsideUnreadAndTheUserToldOnce) {
    const uintmax_t limit = uintmax_t(16) << 20, huge = uintmax_t(2) << 30;
    writeFile(settingsPath(), encode(someSettings()));
    fs::resize_file(settingsPath(), huge);
    ASSERT_EQ(0, run(LIMNEX_LOADER, "settings_large.rb")) << m_output;
    EXPECT_EQ(huge, fs::file_size(settingsPath().string() + ".damaged"));
    const std::string log = readFile(m_home / "LimnexEx" / "tmp" / "LimnexEx.log");
    EXPECT_NE(std::string::npos,
              log.find("Cannot read the settings file: it holds 2147483648 bytes, more than "
                       "the 16777216 a settings file may hold"))
        << log;
    std::istringstream in(readFile(settingsPath()));
    kt::parameter_map_t written;
    EXPECT_NO_THROW(iface::read(in, written));
    EXPECT_EQ(1u, written.count("machine_id"));

    kt::parameter_map_t settings = someSettings();
    settings["notes"] = std::string();
    const size_t rest = encode(settings).size();
    settings["notes"] = std::string(size_t(limit) - rest, 'n');
    const std::string atTheLimit = encode(settings);
    ASSERT_EQ(limit, atTheLimit.size());
    writeFile(settingsPath(), atTheLimit);
    ASSERT_EQ(0, run(LIMNEX_LOADER, "quit.rb")) << m_output;
    EXPECT_EQ(atTheLimit, readFile(settingsPath()));
}

// A start-up failure says which folder or file, what it holds and the system's reason, in the user's words.
TEST_F(HostRun, AStartThatCannotMakeItsFoldersOrItsLogSaysWhichAndWhy) {
    const fs::path user = m_home / "LimnexEx";
    writeFile(user, "not a folder");
    m_environment = "EXPECT_MESSAGE='Limnex cannot start: the folder " + (user / "tmp").string() +
                    ", which holds its log and its temporary files, cannot be created: Not a directory.'";
    ASSERT_EQ(0, run(LIMNEX_LOADER, "startup_message.rb")) << m_output;

    fs::remove(user);
    const fs::path log = user / "tmp" / "LimnexEx.log";
    fs::create_directories(log);
    m_environment = "EXPECT_STARTED=1 EXPECT_MESSAGE='Limnex cannot write its log file " + log.string() +
                    ": Is a directory. It starts, but what it would log is lost.'";
    ASSERT_EQ(0, run(LIMNEX_LOADER, "startup_message.rb")) << m_output;
}

TEST_F(HostRun, HelpForumsAndCrashReportsFollowTheSettings) {
    // Nothing configured: the commands say so, and the crash reports have nowhere to go.
    m_environment = "EXPECT_CRASH='||||/crash_report.php'";
    ASSERT_EQ(0, run(LIMNEX_TEST_MODULE, "web_pages.rb")) << m_output;

    kt::parameter_map_t settings = someSettings();
    settings["web_host"] = std::string("web.example/our site");
    settings["crash_upload_host"] = std::string("upload.example");
    settings["crash_upload_user"] = std::string("reports@example.org");
    settings["crash_upload_password"] = std::string("Zq7pW2xK9mLc");
    writeFile(settingsPath(), encode(settings));
    // The blank of the configured address reaches the browser percent-encoded.
    m_environment = "EXPECT_WEB_HOST='web.example/our%20site' "
                    "EXPECT_CRASH='upload.example|reports@example.org|Zq7pW2xK9mLc|web.example/our "
                    "site|/crash_report.php'";
    ASSERT_EQ(0, run(LIMNEX_TEST_MODULE, "web_pages.rb")) << m_output;
    const std::string log = readFile(m_home / "LimnexEx" / "tmp" / "LimnexEx.log");
    EXPECT_EQ(std::string::npos, log.find("Zq7pW2xK9mLc")) << log;

    // The environment overrides a setting, as for telemetry.
    m_environment =
        "LIMNEX_CRASH_UPLOAD_PASSWORD=fromTheEnvironment EXPECT_WEB_HOST='web.example/our%20site' "
        "EXPECT_CRASH='upload.example|reports@example.org|fromTheEnvironment|web.example/our "
        "site|/crash_report.php'";
    ASSERT_EQ(0, run(LIMNEX_TEST_MODULE, "web_pages.rb")) << m_output;
}

// A script of tests/host/scripts, run with the test module: the script checks what the module did.
struct ModuleScript {
    const char* name; // the case's name
    const char* script;
    bool model;          // started with the example house
    const char* options; // for the host
    const char* environment;
};

void PrintTo(const ModuleScript& c, std::ostream* out) {
    *out << c.script << " " << c.options;
}

class ModuleScripts : public HostRun, public ::testing::WithParamInterface<ModuleScript> {};

TEST_P(ModuleScripts, ScriptPasses) {
    const ModuleScript& c = GetParam();
    m_environment = c.environment;
    EXPECT_EQ(0, run(LIMNEX_TEST_MODULE, c.script, c.model ? LIMNEX_EXAMPLES "/house.json" : "", c.options))
        << m_output;
}

const ModuleScript moduleScripts[] = {
    {"TheRegistryFollowsTheModels", "registry.rb", true, "", ""},
    {"HelpersReadScenesPathsAndClasses", "helpers.rb", false, "", ""},
    {"ConversionsAttributesAndPictureFolders", "conversions.rb", false, "", ""},
    {"ToolsAreSelectedToggledAndKeptPerModel", "tools.rb", false, "", ""},
    {"OldHostsHaveTheirLayersPolled_13", "polling.rb", false, "--host-version 13", ""},
    {"OldHostsHaveTheirLayersPolled_14", "polling.rb", false, "--host-version 14", ""},
    {"TimersGoOnWhileTheWelcomeWindowIsOpenAndTheCommandFindsTheModelActiveAfterIt", "welcome_modal.rb", true,
     "", "LIMNEX_TEST_WELCOME=1"},
    {"ALayerStackSurvivesSavingAndReopening", "stack.rb", false, "", "LIMNEX_TEST_STACKS=1"},
    {"ModelStorage", "storage.rb", false, "", ""},
    {"AnEndWithoutTheQuitNotificationIsClean", "no_quit.rb", false, "", "LIMNEX_TEST_STACKS=1"},
    {"AStoredStackReadWithLittleMemoryIsKept", "storage_memory.rb", false, "", "LIMNEX_TEST_STACKS=1"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, ModuleScripts, ::testing::ValuesIn(moduleScripts),
                         [](const ::testing::TestParamInfo<ModuleScript>& info) { return info.param.name; });

} // namespace
