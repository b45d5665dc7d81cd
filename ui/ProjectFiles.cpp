/*
 * Edits and compares file names as plain text for the project, preset and image commands; the disk
 * is read only in listPresets. That function leans on presetPicture to name the file it must find
 * beside each preset. The image functions draw on one extension table, so the dialog's filters,
 * the filter index and the accepted name endings stay in step. withTypeExtension takes its list of
 * accepted endings from the caller, which lets it serve presets and images alike.
 */
#include "ui/ProjectFiles.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cctype>
#include <set>

namespace fs = boost::filesystem;

namespace limnex {

// The comparison runs on a copy with forward slashes, so folder itself has to use them. Each
// replacement is one character for one, so an offset found in the copy also fits the path. Folder
// "/m/a" and path "\m\a\b.lmx" give n = 4 and rest = 5, leaving "b.lmx".
bool makePathRelativeTo(const std::string& folder, std::string& path) {
    if (folder.empty()) return false;
    std::string copy = path;
    std::replace(copy.begin(), copy.end(), '\\', '/');
    const size_t n = folder.size();
    if (n >= copy.size() || copy.compare(0, n, folder) != 0) return false;
    // The folder must end at a separator of the path, so that a sibling folder sharing its first letters
    // is never taken for it.
    size_t rest = n;
    if (folder.back() != '/') {
        if (copy[n] != '/') return false;
        rest = n + 1;
    }
    // Path "/m/" under folder "/m" gets here with rest = 3 and nothing left to keep.
    if (rest >= path.size()) return false;
    path.erase(0, rest);
    return true;
}

std::string withSeparators(const std::string& folder, char separator) {
    const char other = separator == '/' ? '\\' : '/';
    std::string out = folder;
    std::replace(out.begin(), out.end(), other, separator);
    return out;
}

fs::path presetPicture(const fs::path& preset) {
    std::string text = preset.string();
    // The min keeps the start position from wrapping below zero on a name shorter than three
    // characters.
    text.replace(text.size() - std::min<size_t>(3, text.size()), std::string::npos, "png");
    return fs::path(text);
}

std::vector<fs::path> listPresets(const fs::path& folder) {
    std::set<fs::path> found;
    boost::system::error_code error;
    // The error_code overloads report a failure through error where the others would throw.
    fs::directory_iterator it(folder, error), end;
    if (error) return {};
    for (; it != end; it.increment(error)) {
        if (error) return {};
        boost::system::error_code statusError;
        // A failed status query answers false, so such an entry still goes on to the extension
        // test.
        if (fs::is_directory(it->path(), statusError)) continue;
        if (it->path().extension().string() != ".lmx") continue;
        found.insert(it->path());
    }
    std::vector<fs::path> presets;
    // The set has already sorted the paths, so the result keeps that order.
    for (const fs::path& preset : found) {
        boost::system::error_code statusError;
        if (fs::exists(presetPicture(preset), statusError)) presets.push_back(preset);
    }
    return presets;
}

const std::vector<std::string>& imageExtensions() {
    static const std::vector<std::string> extensions{"bmp", "jpg", "png", "tiff"};
    return extensions;
}

std::string imageWildcard(const std::string& files) {
    std::string wildcard;
    for (const std::string& extension : imageExtensions()) {
        std::string upper = extension;
        // toupper is undefined for negative values, hence the unsigned char parameter.
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return char(std::toupper(c)); });
        if (!wildcard.empty()) wildcard += "|";
        wildcard += upper + " " + files + " (*." + extension + ")|*." + extension;
    }
    return wildcard;
}

// The index counts positions in the table that imageWildcard walks, so "png" gives 2, its third
// filter.
int imageFilterIndex(const std::string& extension) {
    const auto& extensions = imageExtensions();
    const auto it = std::find(extensions.begin(), extensions.end(), extension);
    return it == extensions.end() ? -1 : int(it - extensions.begin());
}

const std::vector<std::string>& imageNameExtensions() {
    static const std::vector<std::string> extensions = [] {
        // Works on a copy: the extra spellings in the table itself would become filters of their
        // own.
        std::vector<std::string> all = imageExtensions();
        all.push_back("jpeg");
        all.push_back("tif");
        return all;
    }();
    return extensions;
}

// The ending is compared without its dot and in lower case, so kept must hold lower-case names.
// "a.JPG" comes back unchanged when kept has "jpg".
std::string withTypeExtension(const std::string& path, const std::string& extension,
                              const std::vector<std::string>& kept) {
    std::string own = fs::path(path).extension().string();
    if (!own.empty()) own.erase(0, 1);
    std::transform(own.begin(), own.end(), own.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (!own.empty() && std::find(kept.begin(), kept.end(), own) != kept.end()) return path;
    return path + (!path.empty() && path.back() == '.' ? "" : ".") + extension;
}

} // namespace limnex
