#pragma once
// Runs a reader in a child process whose address space is limited, so that a test shows that a claimed
// size is refused before anything that size is made, without risking the test process.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>
#include <functional>
#include <new>
#include <string>

// Runs `work` in a child process whose address space may grow by `extra` bytes at most: 0 when it returned
// true, 1 when false, 2 when it ran out of memory.
inline int underMemoryLimit(std::size_t extra, const std::function<bool()>& work) {
    std::ifstream status("/proc/self/status");
    std::string line;
    std::size_t used = 0;
    while (std::getline(status, line))
        if (line.compare(0, 7, "VmSize:") == 0) used = std::stoul(line.substr(7)) * 1024;
    const pid_t child = fork();
    if (child == 0) {
        rlimit limit{used + extra, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        try {
            _exit(work() ? 0 : 1);
        } catch (const std::bad_alloc&) {
            _exit(2);
        }
    }
    int result = 0;
    waitpid(child, &result, 0);
    return WIFEXITED(result) ? WEXITSTATUS(result) : -1;
}
