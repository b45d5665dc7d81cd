/*
 * Runs a host program against a throwaway X server and clears outdated files from a folder. The
 * host run first starts the server and reads its display number, then builds an environment around
 * that display and the given home, and finally spawns the program and waits for it. The server
 * object is a local of that run, so its destructor stops the server on every way out, after the
 * program has ended.
 */
#include "resources/BuildSupport.h"

#include <boost/filesystem/operations.hpp>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <iostream>

extern char** environ;

namespace fs = boost::filesystem;

namespace limnex {
namespace resources {

namespace {

// The server picks a free display itself and reports it on a pipe (-displayfd), which leaves no race with
// other servers starting at the same time.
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
        // The parent's write end must go before the read below: only then does a server that dies
        // without reporting give end of file instead of a hang.
        close(fds[1]);
        if (spawned != 0) {
            m_pid = 0;
            close(fds[0]);
            return;
        }
        // The number ends at the first non-digit, so "99" and a newline give "99" and the display
        // ":99".
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c >= '0' && c <= '9')
            m_display += c;
        close(fds[0]);
    }
    ~XServer() {
        // After a failed start the pid is 0, and kill with 0 would signal the caller's whole
        // process group.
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

// The caller's environment with the private display, home and temporary folder.
std::vector<std::string> privateEnvironment(const std::string& display, const fs::path& home) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        // The old entries are dropped, not just followed by new ones, since a lookup may stop at
        // the first of two equal names.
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

} // namespace

int runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    if (arguments.empty()) return -1;
    // These arrays only point into the caller's strings, which stay unchanged until the spawn;
    // both end with the null that exec needs.
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // No PATH search here, unlike for the server: argv[0] must be a path.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // An exit code of 3 gives 3; death by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool runHost(const std::vector<std::string>& arguments, const fs::path& home, const char* who) {
    fs::create_directories(home);
    const XServer server;
    if (server.display().empty()) {
        std::cerr << who << ": cannot start an X server (Xvfb)\n";
        return false;
    }
    const int status = runProgram(arguments, privateEnvironment(server.display(), home));
    if (status != 0) {
        std::cerr << who << ": the stand-in host ended with status " << status << "\n";
        return false;
    }
    return true;
}

void removeStaleFiles(const fs::path& folder, const std::function<bool(const fs::path&)>& stale) {
    std::vector<fs::path> files;
    // Matches are collected first and removed afterwards, so the folder does not change under the
    // iterator. The status follows symbolic links, so a link to a folder is kept too.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (!fs::is_directory(entry.status()) && stale(entry.path())) files.push_back(entry.path());
    for (const fs::path& file : files)
        fs::remove(file);
}

} // namespace resources
} // namespace limnex
