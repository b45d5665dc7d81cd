#pragma once
// What the build's resource programs share: running the stand-in host on an X server of its own and with a
// private home, so that nothing opens on the user's screen and the extension's user folder, settings and
// scratch files of the build stay out of the user's own; and keeping their folders to what they write.

#include <boost/filesystem/path.hpp>

#include <functional>
#include <string>
#include <vector>

namespace limnex {
namespace resources {

// Runs a program with an argument vector (no shell) and waits for it; its exit status, or -1 when it could
// not be started or did not exit. The program's standard output goes nowhere, its errors to ours.
int runProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);

// Runs the host's command line (arguments[0] is sketchup-sim) on a private X server with home as its home
// and temporary folder; false, with the reason on stderr prefixed by who, when it did not end with 0.
bool runHost(const std::vector<std::string>& arguments, const boost::filesystem::path& home, const char* who);

// The folder is the build's own: removes the entries of folder (not its sub-folders) that stale names, so
// that what the sources no longer have goes with the next build.
void removeStaleFiles(const boost::filesystem::path& folder,
                      const std::function<bool(const boost::filesystem::path&)>& stale);

} // namespace resources
} // namespace limnex
