/*
 * Captures the current view drawn in another style, in two passes. Pass 0 turns the parameters
 * into a checked path of a style file, leaves it in m_styleToAdd and returns LayerAgain, which
 * gives the host its chance to switch; pass 1 clears that path, captures the view into
 * m_layerImage and goes on to combineImage. The style comes either from a typed file name or from
 * a list of the host's own styles, which is gathered together with the parameter descriptors. The
 * list and the path check start from the same folder, so a stored choice is a path relative to it.
 */
#include "layers/sources/LayerImageStyle.h"

#include "base/StringUtils.h"
#include "engine/HostView.h"
#include "engine/Image.h"
#include "engine/InstalledImages.h"
#include "engine/Translate.h"
#include "layers/common/LayerFilter.h"
#include "layers/sources/SourceDescriptors.h"
#include "params/MathTypes.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>

namespace limnex {

namespace fs = boost::filesystem;

std::vector<kt::parameter_map_t> LayerImageStyle::m_parameterDescriptors;

namespace {

const char* const kStyleEnding = ".style";

// The comparison minds upper and lower case: "Ink.style" passes, "Ink.STYLE" does not.
bool endsWithStyle(const std::string& text) {
    const std::string ending(kStyleEnding);
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// An error while looking counts as nothing there; the error_code overload reports it instead of
// throwing.
bool somethingAt(const fs::path& path) {
    boost::system::error_code ec;
    return fs::exists(path, ec) && !ec;
}

bool isRegularFile(const fs::path& path) {
    boost::system::error_code ec;
    return fs::is_regular_file(path, ec) && !ec;
}

// Whether path, with links and ".." resolved, lies inside folder.
bool inside(const fs::path& path, const fs::path& folder) {
    boost::system::error_code ec;
    const fs::path p = fs::weakly_canonical(path, ec);
    if (ec) return false;
    const fs::path f = fs::weakly_canonical(folder, ec);
    if (ec || f.empty()) return false;
    auto pi = p.begin();
    // Compared element by element, not as text, so "/S/StylesOld/a.style" is not taken to be
    // inside "/S/Styles".
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (*fi == ".") continue;
        if (pi == p.end() || *pi != *fi) return false;
    }
    // Something must be left over after the folder's own elements, so the folder itself is not
    // inside itself.
    return pi != p.end();
}

} // namespace

void LayerImageStyle::getSUStylesFolder(fs::path& path) {
    HostView* view = hostView();
    std::string text;
    if (!view || !view->resourcePath(text)) return;
    std::replace(text.begin(), text.end(), '\\', '/');
    // A closing slash would use up one of the two cuts below. "/A/B/C/" becomes "/A/B/C", then
    // "/A/B", then "/A", which gives "/A/Styles".
    if (!text.empty() && text.back() == '/') text.erase(text.rfind('/'));
    for (int i = 0; i < 2; ++i) {
        const size_t slash = text.rfind('/');
        text.erase(slash == std::string::npos ? 0 : slash);
    }
    path = fs::path(text) / "Styles";
}

// Calls itself for subfolders with root unchanged, so values found at any depth stay relative to
// the same folder. An error while reading a folder ends that folder only, and the choices found so
// far are kept.
void LayerImageStyle::getFolderStyles(const fs::path& root, const fs::path& folder, StyleChoices& choices) {
    boost::system::error_code ec;
    fs::directory_iterator it(folder, ec), end;
    const size_t rootLength = root.string().size();
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path();
        // Kept apart from ec, which the loop tests: an entry whose status cannot be read must not
        // end the walk.
        boost::system::error_code statusError;
        if (fs::is_directory(it->status(statusError))) {
            getFolderStyles(root, entry, choices);
            continue;
        }
        const std::string full = entry.string();
        if (!endsWithStyle(full) || full.size() <= rootLength) continue;
        // With root "/S/Styles", the file "/S/Styles/Dark/Ink.style" gives the value
        // "/Dark/Ink.style" and the label "Dark/Ink".
        std::string relative = full.substr(rootLength);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        // The label is shown as the list shows it, a name in another encoding with its stray bytes
        // replaced, so the length rule below counts what the user sees.
        std::string label =
            kt::displayUTF8(relative.substr(1, relative.size() - 1 - std::string(kStyleEnding).size()));
        // Long labels lose their first folder; one without any folder is shown empty. The length is in
        // characters: a name in another script is no longer than its English twin.
        if (kt::UTF8ToWString(label).size() >= 46) {
            // Only the label is cut, the value keeps its whole path. One folder goes at most, even
            // if the rest still has 46 characters or more.
            const size_t slash = label.find('/');
            label = slash == std::string::npos ? std::string() : label.substr(slash + 1);
        }
        choices.emplace_back(label, relative);
    }
}

std::vector<kt::parameter_map_t>& LayerImageStyle::getParameterDescriptors() {
    // The function given here runs only while the shared list is empty, so the styles folder is
    // not walked again as long as the list stays filled.
    return imageLayerDescriptors(*this, m_parameterDescriptors, [] {
        // resolveStyle tests for the value "none". Values from the folder begin with "/", so they
        // cannot be mistaken for it.
        StyleChoices choices{{translate("None, use style file name"), "none"}};
        fs::path hostStyles;
        getSUStylesFolder(hostStyles);
        if (!hostStyles.empty()) getFolderStyles(hostStyles, hostStyles, choices);
        kt::parameter_map_t fileName = fileDescriptor("Style file name", "style_file_name");
        fileName["default"] = std::wstring();
        kt::parameter_map_t style;
        style["name"] = translate("Default style");
        style["bind"] = std::string("default_style");
        style["type"] = std::string("choice");
        style["span"] = kt::math::vec2<int>(1, 5);
        style["choices"] = choices;
        style["default"] = std::string("none");
        std::vector<kt::parameter_map_t> list{
            fileName, style, boolDescriptor("Shadows", "shadows", false, true),
            boolDescriptor("Axes", "axes", false, true), boolDescriptor("Guides", "guides", false, true)};
        // Hosts before 15 have no switches for section cuts and planes.
        HostView* view = hostView();
        // Without a host view the version is unknown, and both switches are listed.
        if (!view || view->hostMajorVersion() >= 15) {
            list.push_back(boolDescriptor("Section cuts", "section_cuts", false, true));
            list.push_back(boolDescriptor("Display section planes", "display_section_planes", false, true));
        }
        list.push_back(boolDescriptor("Keep after process", "keep_after", false, true));
        return list;
    });
}

LayerImageStyle::LayerImageStyle(int id) : LayerImage(id) {
    m_type = 14;
    makeDefaultParameters(LayerImageStyle::getParameterDescriptors());
}

bool LayerImageStyle::keepAfter() const {
    bool keep = false;
    kt::get_param("keep_after", m_parameters, keep);
    return keep;
}

bool LayerImageStyle::getDisplayOption(const std::string& key) const {
    bool value = false;
    kt::get_param(key.c_str(), m_parameters, value);
    return value;
}

// The style file this layer names; false, with the error text set, when there is none it may hand to the
// host. A host style must be a file inside the host's styles folder, whatever a project says.
bool LayerImageStyle::resolveStyle(fs::path& path) {
    std::string defaultStyle;
    kt::get_param("default_style", m_parameters, defaultStyle);
    bool hostStyle = false;
    fs::path hostStyles;
    if (defaultStyle == "none") {
        std::string fileName;
        kt::get_param("style_file_name", m_parameters, fileName);
        path = fs::path(fileName);
        // A name found as typed is used as it is. Otherwise the model's folder is tried before the
        // installed styles, and a name found in neither stays as typed, so that the message below
        // shows it.
        if (!somethingAt(path) && endsWithStyle(fileName)) {
            fs::path folder;
            if (getModelFolder(folder) && somethingAt(folder / path))
                path = folder / path;
            else if (somethingAt(getInstalledStylesPath() / path))
                path = getInstalledStylesPath() / path;
        }
    } else {
        getSUStylesFolder(hostStyles);
        path = hostStyles / defaultStyle;
        hostStyle = true;
    }
    // A blank file name ends here with its own message instead of a failed opening of "".
    if (path.empty()) {
        m_errorMessage = translate("No style defined");
        return false;
    }
    // The search above accepts whatever exists at the name, so a folder called "x.style" is turned
    // away only here.
    if (!isRegularFile(path) || !endsWithStyle(path.string())) {
        m_errorMessage = translate("Unable to open") + " \"" + path.string() + "\"";
        return false;
    }
    // The stored value may contain "..", as in "/../x.style", which leads out of the folder. A
    // typed file name is not bound to any folder.
    if (hostStyle && !inside(path, hostStyles)) {
        m_errorMessage = translate("The style is not in the styles folder") + " \"" + path.string() + "\"";
        return false;
    }
    return true;
}

int LayerImageStyle::process(boost::shared_ptr<Image>& image, int step, int& steps) {
    m_errorMessage.clear();
    steps = 0;
    if (step == 0) {
        startProcess();
        if (!image) Layer::initImageFromViewport(image, false, false, false);
        fs::path path;
        if (!resolveStyle(path)) return LayerFailed;
        m_styleToAdd = path.string();
        steps = 1;
        return LayerAgain;
    }
    // The capture goes into m_layerImage, not image, because image holds the picture to blend
    // with. Later steps skip this block and combine the same capture.
    if (step == 1) {
        m_styleToAdd.clear();
        initImageFromViewport(m_layerImage);
        steps = 1;
        if (!m_layerImage || !m_layerImage->isOk()) {
            m_errorMessage = translate("Unable to get style");
            return LayerFailed;
        }
    }
    return combineImage(image, m_layerImage, step, steps);
}

} // namespace limnex
