#pragma once

#include "engine/LayerImage.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <utility>
#include <vector>

namespace limnex {

// The current scene as the host draws it with another style and other display options: the first pass
// names the style file, the host adds and selects it and writes the options, the next pass captures the
// view and blends it. The user's style and options come back afterwards unless "keep_after" is set.
class LayerImageStyle : public LayerImage {
public:
    typedef std::vector<std::pair<std::string, std::string>> StyleChoices;

    explicit LayerImageStyle(int id);

    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    bool keepAfter() const override;
    int getRequiredSteps() const override { return LayerImage::getRequiredSteps() + 1; }

    // A display option of this layer ("shadows", "axes", "guides", "section_cuts",
    // "display_section_planes"); false when the layer has none.
    bool getDisplayOption(const std::string& key) const;

    // The styles that come with the host: "Styles" two folders above its resource folder. Unchanged when
    // the host gives no resource folder.
    static void getSUStylesFolder(boost::filesystem::path& path);
    // One choice (label, value) for every ".style" file under folder, at any depth; the value is the path
    // relative to root with its leading "/", the label the same without it and without ".style".
    static void getFolderStyles(const boost::filesystem::path& root, const boost::filesystem::path& folder,
                                StyleChoices& choices);

    static std::vector<kt::parameter_map_t> m_parameterDescriptors;

private:
    bool resolveStyle(boost::filesystem::path& path);
};

} // namespace limnex
