#pragma once

#include "engine/LayerStack.h"

#include <boost/filesystem/path.hpp>

#include <functional>
#include <string>
#include <vector>

namespace limnex {
namespace presets {

// One installed preset: its file stem (the name the preset dialog shows), what it is for, and how its
// stack is built from the layer engine.
struct InstalledPreset {
    std::string name;
    std::string purpose;
    std::function<void(LayerStack&)> build;
};

// "Pencil 1" first: it is the preset a new model gets.
const std::vector<InstalledPreset>& installedPresets();

// Registers the layer families the presets use; the presets are built from them.
void registerPresetLayers();

// A fresh stack of the preset; throws std::logic_error when the book names a parameter its layer lacks
// or gives it a value of another type than the layer's own.
LayerStack buildPreset(const InstalledPreset& preset);

// Writes "<name>.lmx" into folder (through a temporary file renamed into place); throws on failure.
boost::filesystem::path writePreset(const InstalledPreset& preset, const boost::filesystem::path& folder);

} // namespace presets
} // namespace limnex
