#pragma once
// Runs the stand-in host for the build's resource programs: on an X server of its own and with a private
// home, so that nothing opens on the user's screen and the extension's user folder, settings and scratch
// files of the build stay out of the user's own.

#include <boost/filesystem/path.hpp>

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

} // namespace resources
} // namespace limnex
