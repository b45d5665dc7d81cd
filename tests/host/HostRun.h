#pragma once
// Runs the module in the stand-in host: each run a fresh process with a private home, so that start-up,
// the user folders and the settings file are those of a first start. Its temporary folder is private too:
// a script that looks for files left behind there sees only its own.
#include "params/AnyMapIO.h"
#include "tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = boost::filesystem;

class HostRun : public ::testing::Test {
protected:
    void SetUp() override {
        m_home = m_scratch.dir();
        fs::create_directories(m_home / ".config");
        fs::create_directories(m_home / "tmp");
    }

    // Runs sketchup-sim with the extension and the script; the exit status, with its output in m_output.
    int run(const std::string& extension, const std::string& script, const std::string& model = "",
            const std::string& options = "") {
        std::ostringstream command;
        // Each run has an X server of its own, as the GUI test programs do.
        if (!m_screen.empty()) command << "OWN_DISPLAY_SCREEN='" << m_screen << "' ";
        command << "'" << LIMNEX_OWN_DISPLAY << "' ";
        // The host's view keeps the display made for the run; the extension's toolkit gets another.
        if (!m_toolkitDisplay.empty())
            command << "sh -c 'HOSTSIM_DISPLAY=$DISPLAY DISPLAY=" << m_toolkitDisplay
                    << " exec \"$0\" \"$@\"' ";
        command << "env HOME='" << m_home.string() << "' XDG_CONFIG_HOME='" << (m_home / ".config").string()
                << "' TMPDIR='" << (m_home / "tmp").string() << "' HOSTSIM_NATIVE='" << LIMNEX_HOSTSIM_NATIVE
                << "' LIMNEX_TELEMETRY_HOST= " << m_environment << " '" << LIMNEX_SIM << "' --strict "
                << options << " -e '" << extension << "' -s '" << LIMNEX_SCRIPTS << "/" << script << "'";
        if (!model.empty()) command << " '" << model << "'";
        command << " 2>&1";
        FILE* pipe = popen(command.str().c_str(), "r");
        if (!pipe) return -1;
        std::array<char, 4096> buffer;
        m_output.clear();
        while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
            m_output.append(buffer.data(), n);
        int status = pclose(pipe);
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Every script ends by printing this line; without it the script did not run to its end.
        std::string done = script.substr(0, script.find('.')) + " ok";
        return code == 0 && m_output.find(done) == std::string::npos ? 99 : code;
    }

    fs::path settingsPath() const { return m_home / "LimnexEx" / "settings" / "settings.bin"; }

    // A user who dismissed the welcome window long ago: applyEffect goes straight to the tool.
    void skipWelcome() {
        kt::parameter_map_t settings;
        settings["show_welcome"] = false;
        writeFile(settingsPath(), encode(settings));
    }

    static std::string encode(const kt::parameter_map_t& map) {
        std::ostringstream out;
        iface::write(out, map);
        return out.str();
    }
    static std::string readFile(const fs::path& path) {
        std::ifstream in(path.string(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void writeFile(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path.string(), std::ios::binary) << bytes;
    }

    limnex::test::ScratchFolder m_scratch{"limnex-host"};
    fs::path m_home;
    std::string m_output;
    std::string m_environment;
    // A display for the extension's toolkit in place of the run's own (the host's view keeps that one).
    std::string m_toolkitDisplay;
    // The size of the run's screen (WIDTHxHEIGHTxDEPTH), when not the usual one.
    std::string m_screen;
};
