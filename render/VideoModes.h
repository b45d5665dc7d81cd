#pragma once

#include <string>
#include <vector>

namespace limnex {

// A mode of the animation dialog: a video at a bit rate, or single images (0).
struct VideoMode {
    std::string label;
    int bitrate; // bits per second; 0 for single images
};

// The modes in the order the dialog lists them and the settings store their index.
const std::vector<VideoMode>& videoModes();

} // namespace limnex
