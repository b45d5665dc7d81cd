#pragma once
// File-name rules of the layer-stack window's project, preset and image commands, kept apart from the
// windows so they can be checked on their own.

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace limnex {

// The path shortened to what follows folder when folder is a whole leading component run of it (backslashes
// in the path count as separators; the separators after the folder are kept as they were). `/m` is not a
// leading part of `/mx/a`, and the folder itself has nothing to follow. False, path untouched, otherwise.
bool makePathRelativeTo(const std::string& folder, std::string& path);

// A remembered folder with every separator of the other platform turned into `separator`.
std::string withSeparators(const std::string& folder, char separator);

// The presets of a folder in the order the preset dialog lists them: entries that are not folders (links
// followed), whose extension is exactly ".lmx", with a picture of the same stem and extension ".png"
// beside them, sorted by path comparison. An unreadable folder gives none.
std::vector<boost::filesystem::path> listPresets(const boost::filesystem::path& folder);
// The picture shown for a preset: its path with the last three characters replaced by "png".
boost::filesystem::path presetPicture(const boost::filesystem::path& preset);

// The image types of the save dialog, in the order of its filters.
const std::vector<std::string>& imageExtensions();
// "BMP files (*.bmp)|*.bmp|..." with `files` as the translated word.
std::string imageWildcard(const std::string& files);
// The filter of an extension (exact, case-sensitive); -1 for none.
int imageFilterIndex(const std::string& extension);
// Extensions an image name may keep, in any case: the table's and the other spellings "jpeg" and "tif".
const std::vector<std::string>& imageNameExtensions();

// A typed file name completed for the chosen type: `extension` is appended unless the name already ends in
// one of `kept` (any case). "house" and "house.v2" with "lmx" become "house.lmx" and "house.v2.lmx"; a
// trailing dot is not doubled.
std::string withTypeExtension(const std::string& path, const std::string& extension,
                              const std::vector<std::string>& kept);

} // namespace limnex
