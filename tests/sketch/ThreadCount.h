#pragma once

#include <chrono>
#include <dirent.h>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace sketchtest {

inline int listedThreads() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

// Threads of the process once the count has held still for a while: a joined thread can stay listed in
// /proc for a moment after it ends.
inline int runningThreads() {
    int last = listedThreads(), same = 0;
    for (int i = 0; i < 400 && same < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const int now = listedThreads();
        same = now == last ? same + 1 : 0;
        last = now;
    }
    return last;
}

// The thread count once it is back at `before` or below, or after two seconds: a thread left running keeps
// it above, one that just ended leaves the list soon.
inline int threadsAfter(int before) {
    int now = listedThreads();
    for (int i = 0; i < 400 && now > before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        now = listedThreads();
    }
    return now;
}

// Whether every thread of the process but the calling one sleeps (waits on a lock, a condition or a
// timer), as /proc reports their states.
inline bool othersAsleep() {
    const std::string self = std::to_string(syscall(SYS_gettid));
    bool asleep = true;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.' || self == e->d_name) continue;
            std::ifstream stat(std::string("/proc/self/task/") + e->d_name + "/stat");
            std::string line;
            std::getline(stat, line);
            // The state follows the command's closing parenthesis.
            const size_t close = line.rfind(')');
            if (close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'S')
                asleep = false;
        }
        closedir(d);
    }
    return asleep;
}

// Waits until every other thread sleeps, for at most two seconds; whether they came to.
inline bool othersFallAsleep() {
    for (int i = 0; i < 400; ++i) {
        if (othersAsleep()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace sketchtest
