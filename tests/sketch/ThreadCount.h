#pragma once

#include <chrono>
#include <dirent.h>
#include <thread>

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

// Threads of the process. A joined thread can stay listed in /proc for a moment after it ends, so the
// count is taken once it holds still.
inline int runningThreads() {
    int last = listedThreads();
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int now = listedThreads();
        if (now == last) return now;
        last = now;
    }
    return last;
}

} // namespace sketchtest
