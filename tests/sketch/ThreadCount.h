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

} // namespace sketchtest
