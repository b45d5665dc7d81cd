// A user's whole session in the stand-in host, on the X server of this program: the real loader and module
// in real Ruby, the window and its dialogs worked from a script as a user would, a screenshot of each step.
// What the session leaves behind once the host has quit is checked here: the settings file and the layer
// stack kept in the saved model.
#include "HostRun.h"

#include "GuiTest.h"
#include "engine/LayerStack.h"
#include "host/Extension.h"
#include "host/ModelStorage.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

namespace {

namespace pt = boost::property_tree;

class Session : public HostRun {
protected:
    void SetUp() override {
        HostRun::SetUp();
        skipWelcome();
        // An xdg-open that only notes the folder it was asked to open.
        const fs::path bin = m_home / "bin";
        writeFile(bin / "xdg-open",
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + (m_home / "opened").string() + "'\n");
        fs::permissions(bin / "xdg-open", fs::owner_all);
        // The screenshots of this run only.
        const fs::path screenshots = fs::path(guitest::artefactPath("x")).parent_path();
        fs::remove_all(screenshots);
        m_environment = "LIMNEX_WINDOW_DRIVER='" LIMNEX_WINDOW_DRIVER "' LIMNEX_ARTEFACTS='" +
                        screenshots.string() + "' LIMNEX_SESSION='" + m_home.string() + "' LIMNEX_OPENED='" +
                        (m_home / "opened").string() + "' PATH='" + bin.string() + ":" + std::getenv("PATH") +
                        "'";
    }

    kt::parameter_map_t settings() const {
        kt::parameter_map_t map;
        std::istringstream in(readFile(settingsPath()));
        iface::read(in, map);
        return map;
    }

    std::string setting(const kt::parameter_map_t& map, const char* key) const {
        std::string value;
        kt::get_param(key, map, value);
        return value;
    }

    // The project stream the model file keeps in the extension's attribute dictionary.
    static bool storedStack(const fs::path& model, std::string& bytes, std::string& error) {
        pt::ptree root;
        pt::read_json(model.string(), root);
        const pt::ptree& dictionary = root.get_child("attributes.Limnex");
        storage::Layout layout;
        layout.version = dictionary.get<int>("serialization_v");
        layout.bufferSize = dictionary.get<long long>("buffer_size");
        layout.compressedSize = dictionary.get<long long>("compressed_size");
        for (int i = 0; dictionary.count(std::to_string(i)); ++i) {
            std::vector<long long> chunk;
            for (const auto& value : dictionary.get_child(std::to_string(i)))
                chunk.push_back(value.second.get_value<long long>());
            layout.chunks.push_back(chunk);
        }
        std::vector<char> data;
        if (!storage::decode(layout, data, error)) return false;
        bytes.assign(data.begin(), data.end());
        return true;
    }

    static std::vector<std::string> layerNames(const limnex::LayerStack& stack) {
        std::vector<std::string> names;
        for (int i = 0; i < stack.getLayerCount(); ++i)
            names.push_back(stack.getLayer(i)->getName());
        return names;
    }
};

TEST_F(Session, AUsersSessionFromTheToolToQuitting) {
    ASSERT_EQ(0, run(LIMNEX_LOADER, "session.rb", LIMNEX_EXAMPLES "/house.json", "--size 320x240"))
        << m_output;

    // The settings the user changed are in the file the host left when it quit.
    const kt::parameter_map_t stored = settings();
    const fs::path presets = fs::path(LIMNEX_EXTENSION_DIR) / "presets";
    EXPECT_EQ(setting(stored, "default_preset"), (presets / "Watercolour.lmx").string());
    EXPECT_EQ(setting(stored, "default_preset_name"), "Watercolour");
    EXPECT_EQ(setting(stored, "default_image_extension"), "png");
    EXPECT_EQ(setting(stored, "default_folder_image"), (m_home / "pictures").string());
    EXPECT_EQ(setting(stored, "default_folder_project"), (m_home / "projects").string());

    // The saved model keeps the stack of the reopened project with the settings of the last renders.
    registerLayerFamilies();
    std::string bytes, error;
    ASSERT_TRUE(storedStack(m_home / "model" / "session.json", bytes, error)) << error;
    limnex::LayerStack kept;
    std::istringstream in(bytes);
    ASSERT_TRUE(kept.load(in)) << kept.getLoadError();
    limnex::LayerStack project;
    std::ifstream file((m_home / "projects" / "mine.lmx").string(), std::ios::binary);
    ASSERT_TRUE(project.load(file)) << project.getLoadError();
    EXPECT_EQ(layerNames(kept), layerNames(project));
    EXPECT_FALSE(layerNames(kept).empty());
    const kt::parameter_map_t parameters = kept.getParameters();
    int x = 0, y = 0, rate = 0, first = -1, last = -1;
    kt::get_param("resolution_x", parameters, x);
    kt::get_param("resolution_y", parameters, y);
    kt::get_param("animation_frame_rate", parameters, rate);
    kt::get_param("animation_start_scene", parameters, first);
    kt::get_param("animation_end_scene", parameters, last);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(400, 300));
    EXPECT_EQ(rate, 25);
    EXPECT_EQ(std::make_pair(first, last), std::make_pair(0, 2));
    std::vector<int> scenes;
    kt::get_param("batch_scenes", parameters, scenes);
    EXPECT_EQ(scenes, (std::vector<int>{0, 1}));
}

} // namespace
