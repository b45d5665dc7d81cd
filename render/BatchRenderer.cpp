#include "render/BatchRenderer.h"

#include "engine/Image.h"
#include "engine/ImageFile.h"
#include "engine/RenderTimes.h"
#include "engine/Translate.h"
#include "render/RenderView.h"
#include "render/RendererHost.h"

#include <boost/filesystem.hpp>

#include <wx/image.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace limnex {

namespace {

// A scene as the user knows it: its name in quotes, or its number when it has none.
std::string sceneLabel(const RendererHost& host, int scene) {
    const std::string name = host.sceneName(scene);
    if (!name.empty()) return "\"" + name + "\"";
    return translate("Scene") + " " + std::to_string(scene + 1);
}

// A titled list of lines, or nothing without lines.
std::string listing(const char* title, const std::vector<std::string>& lines) {
    if (lines.empty()) return std::string();
    std::string text = translate(title);
    for (const std::string& line : lines)
        text += "\n" + line;
    return text;
}

const char* imageExtension(const kt::parameter_map_t& parameters) {
    static const char* const extensions[] = {"bmp", "jpg", "png", "tiff"};
    int type = 2;
    kt::get_param("batch_image_type", parameters, type);
    return type >= 0 && type < 4 ? extensions[type] : "png";
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Whether the folder is missing (and is then made) or holds nothing. A path that is there but is no folder
// is refused with what it is: every image would fail in it.
bool makeOrCheckEmpty(const fs::path& folder) {
    boost::system::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    if (status.type() == fs::file_not_found || status.type() == fs::status_error) {
        fs::create_directories(folder);
        return true;
    }
    if (status.type() != fs::directory_file)
        throw std::runtime_error(
            folder.string() + ": " +
            translate(status.type() == fs::regular_file ? "is a file, not a folder" : "is not a folder"));
    return fs::is_empty(folder);
}

} // namespace

std::string safeFileName(const std::string& name) {
    std::string out;
    for (unsigned char c : name)
        out += c < 0x20 || c == 0x7f || std::string("/\\:*?\"<>|").find(char(c)) != std::string::npos
                   ? '_'
                   : char(c);
    const size_t first = out.find_first_not_of(". \t");
    if (first == std::string::npos) return std::string();
    const size_t last = out.find_last_not_of(". \t");
    return out.substr(first, last - first + 1);
}

size_t maxOutputNameBytes() {
    return 255 - 10;
}

std::string fitFileName(std::string stem, const std::string& tail) {
    const size_t budget = maxOutputNameBytes();
    if (stem.size() + tail.size() <= budget) return stem + tail;
    size_t keep = tail.size() < budget ? budget - tail.size() : 0;
    while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80)
        --keep;
    stem.erase(keep);
    const size_t last = stem.find_last_not_of(". \t");
    stem.erase(last == std::string::npos ? 0 : last + 1);
    return stem + tail;
}

void removeNumberedFrames(const fs::path& folder) {
    boost::system::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    std::vector<fs::path> frames;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() == 15 && name.compare(0, 5, "image") == 0 && name.compare(11, 4, ".png") == 0 &&
            std::all_of(name.begin() + 5, name.begin() + 11, [](unsigned char c) { return std::isdigit(c); }))
            frames.push_back(it->path());
    }
    for (const fs::path& frame : frames)
        fs::remove(frame, ec);
}

batch_renderer_t::batch_renderer_t(RendererHost* host, std::unique_ptr<RenderView> view)
    : m_host(host), m_view(std::move(view)) {
    boost::system::error_code ec;
    fs::current_path(m_host->extensionFolder(), ec);
    m_view->setCancel([this] { stop(); });
}

batch_renderer_t::~batch_renderer_t() = default;

void batch_renderer_t::render(const kt::parameter_map_t& parameters, int width, int height) {
    if (&parameters != &m_parameters) m_parameters = parameters;
    m_width = width;
    m_height = height;
    start();
}

void batch_renderer_t::start() {
    m_selectedScenes.clear();
    m_failedFiles.clear();
    m_unrendered.clear();
    m_unsaved.clear();
    m_abandoned = false;
    m_accounted = 0;
    const int count = m_host->sceneCount();
    const std::vector<int>* scenes = nullptr;
    if (kt::get_param("batch_scenes", m_parameters, scenes) && scenes)
        for (int scene : *scenes)
            if (scene >= 0 && scene < count) m_selectedScenes.push_back(scene);
    if (m_selectedScenes.empty()) {
        m_view->error(translate("Before starting batch rendering you must select one or more scenes"));
        return;
    }
    if (m_host->sceneTransitionTime() <= FLT_EPSILON) {
        m_view->error(translate(
            "Before starting batch rendering you must set scene transition time greater than zero"));
        return;
    }
    // A default folder made for the folder dialog goes again unless the batch starts into it, however the
    // chosen path spells it.
    struct Unmade {
        batch_renderer_t& renderer;
        ~Unmade() {
            boost::system::error_code ec;
            if (!renderer.m_madeFolder.empty() &&
                (renderer.m_state == Idle ||
                 !fs::equivalent(renderer.m_outputFolder, renderer.m_madeFolder, ec)))
                fs::remove(renderer.m_madeFolder, ec);
            renderer.m_madeFolder.clear();
        }
    } unmade{*this};
    bool emptyOrNew = false;
    try {
        if (!initOutputPath(emptyOrNew)) return;
    } catch (const std::exception& e) {
        m_view->error(translate("Invalid output path. Operation aborted") + "\n" + e.what());
        return;
    }
    if (!emptyOrNew &&
        !m_view->ask(
            translate("Output path already exists and is not empty. Do you want to overwrite its contents?")))
        return;
    m_state = ShowScene;
    m_index = 0;
    showProgressFrame(translate("Starting batch"));
}

bool batch_renderer_t::initOutputPath(bool& emptyOrNew) {
    const fs::path renderings(m_host->renderingsFolder());
    // The model's name takes the scene names' rule: a model named "...json" must not give "..".
    const std::string stem = fitFileName(safeFileName(fs::path(m_host->modelPath()).stem().string()), "");
    m_outputFolder = renderings / (stem.empty() ? std::string("untitled") : stem);
    // The dialog opens in the default folder, so it is made if missing; start() removes it again unless the
    // batch goes into it.
    boost::system::error_code ec;
    m_madeFolder.clear();
    if (fs::status(m_outputFolder, ec).type() == fs::file_not_found &&
        fs::create_directories(m_outputFolder, ec))
        m_madeFolder = m_outputFolder;

    std::string folder = m_outputFolder.string();
    if (!m_view->chooseFolder(translate("Select a directory"), folder)) return false;
    const fs::path chosen(folder);
    // A dialog answered without a choice keeps the default folder.
    if (!chosen.empty()) m_outputFolder = chosen;
    emptyOrNew = makeOrCheckEmpty(m_outputFolder);
    return true;
}

std::string batch_renderer_t::getBatchFileName() const {
    const std::string extension = imageExtension(m_parameters);
    if (m_index < 0 || size_t(m_index) >= m_selectedScenes.size())
        return (m_outputFolder / ("untitled." + extension)).string();
    // Names are made for the scenes up to this one, so that two scenes of one name get two files.
    std::map<int, std::string> byScene;
    std::set<std::string> used;
    std::string name;
    for (int i = 0; i <= m_index; ++i) {
        const int scene = m_selectedScenes[size_t(i)];
        auto known = byScene.find(scene);
        if (known != byScene.end()) {
            name = known->second;
            continue;
        }
        char fallback[32];
        snprintf(fallback, sizeof fallback, "scene%06i", scene);
        std::string base = safeFileName(m_host->sceneName(scene));
        if (base.empty()) base = fallback;
        name = fitFileName(base, "." + extension);
        // A name taken already gets the scene's number, and a count should that be taken too (a scene may
        // be named like another's numbered name). Case is ignored, as some file systems do.
        for (int n = 1; used.count(lower(name)); ++n)
            name = fitFileName(base, "_" + std::string(fallback) + (n > 1 ? "_" + std::to_string(n) : "") +
                                         "." + extension);
        used.insert(lower(name));
        byScene[scene] = name;
    }
    return (m_outputFolder / name).string();
}

void batch_renderer_t::stop() {
    if (m_state != Idle) m_state = Cancelled;
    hideProgressFrame();
}

void batch_renderer_t::showAgain() {
    if (m_state != Wait && m_state != Rendering) return;
    m_state = ShowScene;
    m_host->showAsBefore();
}

void batch_renderer_t::interrupt(const std::string& reason, bool userCancelled) {
    if (m_state == Idle) return;
    if (m_state == Cancelled && userCancelled)
        end(RunEnd::Cancelled, std::string());
    else
        end(RunEnd::Interrupted, reason);
}

void batch_renderer_t::setImage(boost::shared_ptr<Image> image) {
    m_image = image;
}

void batch_renderer_t::renderFailed(const std::string& reason) {
    if (m_state != Rendering) return;
    m_image.reset();
    m_runError = reason.empty() ? translate("the render was stopped") : reason;
    m_state = ImageReady;
}

void batch_renderer_t::renderAbandoned(const std::string& reason) {
    if (m_state != Rendering) return;
    renderFailed(reason);
    m_abandoned = true;
}

bool batch_renderer_t::renderingProgress(int percent) {
    if (m_state == Rendering) {
        m_progress = percent;
        if (percent >= 100) m_state = ImageReady;
    }
    return true;
}

void batch_renderer_t::showProgressFrame(const std::string& text) {
    if (m_view->progressShown()) return;
    m_view->showProgress(text, m_height > 0 ? int(float(m_width) * 256.0f / float(m_height)) : 256, 256);
}

void batch_renderer_t::hideProgressFrame() {
    if (m_view->progressShown()) m_view->hideProgress();
}

wxImage batch_renderer_t::flippedImage() const {
    wxImage picture;
    if (m_image) m_image->createImage(picture, m_image->width, m_image->height);
    // The engine's rows run from the bottom.
    return picture.IsOk() ? picture.Mirror(false) : picture;
}

wxImage batch_renderer_t::previewImage() const {
    if (!m_image || !m_image->isOk() || m_image->channels < 1) return wxImage();
    // Every step-th pixel, upright: the preview is a few hundred pixels high, and a print-size picture is
    // not copied whole for it.
    const Image& image = *m_image;
    const int step = std::max(1, std::min(image.width, image.height) / 512);
    const int w = (image.width + step - 1) / step, h = (image.height + step - 1) / step;
    wxImage preview(w, h, false);
    unsigned char* out = preview.GetData();
    const int c = image.channels;
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = image.data + size_t(image.height - 1 - y * step) * size_t(image.width) * c;
        for (int x = 0; x < w; ++x, out += 3) {
            const unsigned char* p = row + size_t(x) * size_t(step) * size_t(c);
            out[0] = p[0];
            out[1] = c > 1 ? p[1] : p[0];
            out[2] = c > 2 ? p[2] : p[0];
        }
    }
    return preview;
}

bool batch_renderer_t::saveImage(const wxImage& picture, const std::string& file, std::string& error) {
    if (!picture.IsOk()) {
        error = translate("no picture was made");
        return false;
    }
    showSaving();
    RenderTimer timer(&RenderTimes::saving);
    return writeImageFile(picture, file, error);
}

bool batch_renderer_t::saveImage(const std::string& file, std::string& error) {
    if (!m_image || !m_image->isOk()) {
        error = translate("no picture was made");
        return false;
    }
    showSaving();
    RenderTimer timer(&RenderTimes::saving);
    return writeImageFile(*m_image, m_image->width, m_image->height, file, error);
}

void batch_renderer_t::showSaving() {
    // A print-size picture takes long to encode and write; the window says why nothing moves meanwhile.
    m_view->updateProgress(float(m_view->progressValue()) / 10.0f, translate("Saving image"));
}

void batch_renderer_t::showPreview(wxImage& image) {
    m_view->updatePreview(image, m_height > 0 ? int(float(m_width) * 256.0f / float(m_height)) : 256, 256);
}

void batch_renderer_t::renderStep(int count, const char* text) {
    if (m_state == Wait) {
        // The run just started makes this image; an earlier one must not stand in for it.
        m_image.reset();
        m_runError.clear();
        m_progress = 0;
        m_state = Rendering;
        return;
    }
    m_view->updateProgress((float(m_progress) / 100.0f + float(m_index)) / float(count) * 100.0f,
                           translate(text));
}

void batch_renderer_t::doWork() {
    if (m_index < 0 || size_t(m_index) >= m_selectedScenes.size()) return;
    const float time = m_host->sceneTime(m_selectedScenes[size_t(m_index)], true);
    const int count = int(m_selectedScenes.size());
    switch (m_state) {
    case ShowScene: {
        // A scene left out of the animation has no time in it; it is shown by selecting it.
        if (time < 0.0f)
            m_host->selectScene(m_selectedScenes[size_t(m_index)]);
        else
            m_host->showFrameAt(time);
        m_state = Wait;
        break;
    }
    case Wait:
    case Rendering:
        renderStep(count, "Rendering scenes");
        break;
    case ImageReady: {
        const std::string file = getBatchFileName();
        std::string error;
        if (!m_runError.empty()) {
            m_failedFiles.push_back(file);
            m_unrendered.push_back(sceneLabel(*m_host, m_selectedScenes[size_t(m_index)]) + ": " +
                                   m_runError);
        } else {
            wxImage preview = previewImage();
            showPreview(preview);
            if (!saveImage(file, error)) {
                m_failedFiles.push_back(file);
                m_unsaved.push_back(file + ": " + error);
            }
        }
        m_accounted = m_index + 1;
        if (m_abandoned) {
            end(RunEnd::Interrupted, m_runError);
            break;
        }
        if (m_index < count - 1) {
            ++m_index;
            m_state = ShowScene;
            break;
        }
        end(m_failedFiles.empty() ? RunEnd::Finished : RunEnd::Failed, std::string());
        break;
    }
    case Cancelled:
        end(RunEnd::Cancelled, std::string());
        break;
    default:
        break;
    }
}

void batch_renderer_t::end(RunEnd how, const std::string& reason) {
    // The scenes after a run taken away are not rendered either: the batch ends there, with the reason.
    const int count = int(m_selectedScenes.size());
    for (int rest = m_accounted; how == RunEnd::Interrupted && rest < count; ++rest) {
        m_index = rest;
        m_failedFiles.push_back(getBatchFileName());
        m_unrendered.push_back(sceneLabel(*m_host, m_selectedScenes[size_t(rest)]) + ": " + reason);
    }
    m_accounted = count;
    hideProgressFrame();
    m_state = Idle;
    if (how == RunEnd::Cancelled) return;
    if (how == RunEnd::Finished && m_failedFiles.empty()) {
        m_view->openFolder(m_outputFolder.string());
        return;
    }
    // A batch with missing images does not look finished: the scenes and files are named with their
    // reasons, and the folder stays shut.
    const std::string unrendered = listing("These scenes could not be rendered:", m_unrendered);
    const std::string unsaved = listing("These images could not be saved:", m_unsaved);
    m_view->error(unrendered + (unrendered.empty() || unsaved.empty() ? "" : "\n\n") + unsaved);
}

} // namespace limnex
