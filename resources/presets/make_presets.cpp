// Writes the installed presets into a folder: each preset's project file from the preset book and,
// with --pictures, its picture rendered through the host stand-in from an example model.
//
//   limnex_make_presets FOLDER [--pictures SKETCHUP_SIM LOADER MODEL]

#include "base/bmp_image.h"
#include "resources/presets/PresetBook.h"

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace fs = boost::filesystem;
using limnex::presets::InstalledPreset;

namespace {

// Pictures are shown at 96 x 64 and drawn twice as large on high-resolution screens; they are rendered
// at five times that, a common size for a view, and averaged down, so they show what a render shows.
constexpr int kPictureWidth = 192, kPictureHeight = 128, kOversample = 5;

// Runs a program with an argument vector (no shell) and waits for it; its exit status, or -1.
int run(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // The host's own report goes nowhere; its errors still reach the caller's stderr.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A private X server for the stand-in's window, so that nothing opens on the user's screen and no other
// window covers it. The server picks a free display itself and reports it on a pipe (-displayfd), which
// leaves no race with other servers starting at the same time.
class XServer {
public:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                              "1280x1024x24", "-nolisten",  "tcp",      nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned =
            posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (spawned != 0) {
            m_pid = 0;
            close(fds[0]);
            return;
        }
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c >= '0' && c <= '9')
            m_display += c;
        close(fds[0]);
    }
    ~XServer() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty when the server did not start.
    std::string display() const { return m_display.empty() ? std::string() : ":" + m_display; }

private:
    pid_t m_pid = 0;
    std::string m_display;
};

// The caller's environment with the private display and a private home and temporary folder, so the
// extension's user folder, settings and scratch files of the build stay out of the user's own.
std::vector<std::string> renderEnvironment(const std::string& display, const fs::path& home) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (key == "DISPLAY" || key == "HOME" || key == "TMPDIR" || key.rfind("XDG_", 0) == 0) continue;
        environment.push_back(entry);
    }
    environment.push_back("DISPLAY=" + display);
    environment.push_back("HOME=" + home.string());
    environment.push_back("TMPDIR=" + home.string());
    environment.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    environment.push_back("XDG_DATA_HOME=" + (home / "data").string());
    environment.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    return environment;
}

bool renderPictures(const fs::path& folder, const std::string& sim, const std::string& loader,
                    const std::string& model) {
    const fs::path scratch = fs::temp_directory_path() / fs::unique_path("limnex-presets-%%%%%%%%");
    fs::create_directories(scratch / "home");
    std::vector<std::string> arguments = {sim, "--extension", loader, "--size", "960x640"};
    const std::string size =
        std::to_string(kPictureWidth * kOversample) + "x" + std::to_string(kPictureHeight * kOversample);
    for (const InstalledPreset& preset : limnex::presets::installedPresets()) {
        arguments.push_back("--job");
        arguments.push_back("render:project=" + (folder / (preset.name + ".lmx")).string() +
                            ",output=" + (scratch / (preset.name + ".png")).string() + ",size=" + size);
    }
    arguments.push_back(model);
    const XServer server;
    bool ok = !server.display().empty();
    if (!ok) std::cerr << "limnex_make_presets: cannot start an X server (Xvfb)\n";
    const int status = ok ? run(arguments, renderEnvironment(server.display(), scratch / "home")) : -1;
    if (ok && status != 0) {
        std::cerr << "limnex_make_presets: the stand-in host ended with status " << status << "\n";
        ok = false;
    }
    for (const InstalledPreset& preset : limnex::presets::installedPresets()) {
        if (!ok) break;
        kt::image::bmp_image rendered;
        if (!rendered.loadPNG((scratch / (preset.name + ".png")).wstring())) {
            std::cerr << "limnex_make_presets: no picture was rendered for " << preset.name << "\n";
            ok = false;
            break;
        }
        const kt::image::bmp_image picture(rendered, kPictureWidth, kPictureHeight);
        const fs::path target = folder / (preset.name + ".png");
        if (!picture.savePNG(target.wstring())) {
            std::cerr << "limnex_make_presets: cannot write " << target.string() << "\n";
            ok = false;
        }
    }
    boost::system::error_code ec;
    fs::remove_all(scratch, ec);
    return ok;
}

// The folder is the build's own: project files and pictures of presets the book no longer has go.
void removeStaleFiles(const fs::path& folder) {
    std::set<std::string> names;
    for (const InstalledPreset& preset : limnex::presets::installedPresets())
        names.insert(preset.name);
    std::vector<fs::path> stale;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string extension = entry.path().extension().string();
        if ((extension == ".lmx" || extension == ".png") && !names.count(entry.path().stem().string()))
            stale.push_back(entry.path());
    }
    for (const fs::path& file : stale)
        fs::remove(file);
}

} // namespace

int main(int argc, char** argv) {
    const bool pictures = argc == 6 && std::strcmp(argv[2], "--pictures") == 0;
    if (argc != 2 && !pictures) {
        std::cerr << "usage: limnex_make_presets FOLDER [--pictures SKETCHUP_SIM LOADER MODEL]\n";
        return 64;
    }
    try {
        const fs::path folder = fs::absolute(argv[1]);
        fs::create_directories(folder);
        removeStaleFiles(folder);
        limnex::presets::registerPresetLayers();
        for (const InstalledPreset& preset : limnex::presets::installedPresets())
            limnex::presets::writePreset(preset, folder);
        if (pictures && !renderPictures(folder, argv[3], argv[4], argv[5])) return 1;
    } catch (const std::exception& e) {
        std::cerr << "limnex_make_presets: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
