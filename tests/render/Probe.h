#pragma once
// ffprobe and ffmpeg on written videos: what a player would see of them.
#include <array>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace probe {

inline std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

inline std::string run(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    std::array<char, 4096> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), n);
    const int code = pclose(pipe);
    if (status) *status = code;
    return output;
}

// The video stream's fields (codec_name, profile, pix_fmt, width, height, r_frame_rate, nb_read_frames)
// and the container's (format.format_name, format.major_brand); empty when ffprobe cannot read the file.
inline std::map<std::string, std::string> video(const std::string& file) {
    std::map<std::string, std::string> fields;
    int status = 0;
    const std::string text =
        run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
            "stream=codec_name,profile,pix_fmt,width,height,r_frame_rate,nb_read_frames:format=format_name:"
            "format_tags=major_brand -of default=noprint_wrappers=1 " +
                quote(file) + " 2>&1",
            &status);
    if (status != 0) return fields;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

// Decodes the whole file; the decoder's complaints, empty for a clean file.
inline std::string decodeErrors(const std::string& file) {
    return run("ffmpeg -nostdin -v error -i " + quote(file) + " -f null - 2>&1");
}

// The RGB bytes of every decoded frame, one after the other.
inline std::string decodedRgb(const std::string& file) {
    return run("ffmpeg -nostdin -v error -i " + quote(file) + " -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
}

} // namespace probe
