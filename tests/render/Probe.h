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

// The colour tags of the video stream: color_range, color_space, color_primaries, color_transfer.
inline std::map<std::string, std::string> colourTags(const std::string& file) {
    std::map<std::string, std::string> fields;
    std::istringstream lines(
        run("ffprobe -v error -select_streams v:0 -show_entries "
            "stream=color_range,color_space,color_primaries,color_transfer -of default=noprint_wrappers=1 " +
            quote(file) + " 2>&1"));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return fields;
}

// The RGB bytes of every frame as a player shows them: converted with the matrix and range the tags give,
// and where the stream gives none, with what players take for a stream of its size (BT.709 from HD up).
inline std::string playedRgb(const std::string& file, int width, int height) {
    std::map<std::string, std::string> tags = colourTags(file);
    std::string matrix = tags["color_space"], range = tags["color_range"];
    if (matrix.empty() || matrix == "unknown") matrix = width >= 1280 || height > 576 ? "bt709" : "bt601";
    if (range.empty() || range == "unknown") range = "tv";
    return run("ffmpeg -nostdin -v error -i " + quote(file) + " -vf scale=in_color_matrix=" + matrix +
               ":in_range=" + range + " -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
}

// The types of the file's top-level boxes (MP4 and QuickTime), in file order.
inline std::vector<std::string> topLevelBoxes(const std::string& file) {
    std::vector<std::string> boxes;
    FILE* in = std::fopen(file.c_str(), "rb");
    if (!in) return boxes;
    unsigned char head[16];
    long at = 0;
    while (std::fseek(in, at, SEEK_SET) == 0 && std::fread(head, 1, 8, in) == 8) {
        unsigned long long size = (unsigned long long)head[0] << 24 | head[1] << 16 | head[2] << 8 | head[3];
        if (size == 1) {
            if (std::fread(head + 8, 1, 8, in) != 8) break;
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = size << 8 | head[i];
        }
        boxes.emplace_back(reinterpret_cast<const char*>(head + 4), 4);
        if (size < 8) break;
        at += long(size);
    }
    std::fclose(in);
    return boxes;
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
