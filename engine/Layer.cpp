/*
 * Gives a layer its default behaviour: a parameter map filled from descriptors, a tree of child
 * layers, a cached result image, and saving and loading. Parameters live in memory in one set of
 * types and in the stream in another, so a save converts a copy of the map on the way out and a
 * load converts on the way in before merging into the existing values. Rendering enters through
 * processCached, which answers from the cache where it can and otherwise calls process, whose
 * overloads with more images fall through to the one with a single image. The viewport size and
 * the base descriptors are static and so shared by all layers, while depth buffers and a custom
 * size belong to one layer.
 */
#include "engine/Layer.h"
#include "engine/HostView.h"

#include "engine/Image.h"
#include "engine/LayerInfo.h"
#include "engine/StreamIO.h"
#include "engine/Translate.h"
#include "params/AnyMapIO.h"
#include "params/Descriptors.h"
#include "params/ParameterMapVector.h"

#include <wx/string.h>

#include <algorithm>
#include <cstdint>

namespace limnex {

std::vector<kt::parameter_map_t> Layer::m_parameterDescriptors;
// Zero or less in either dimension means the size is not known yet, which makes getScreenSizeGL
// ask the host.
int Layer::m_iGLWidth = 0;
int Layer::m_iGLHeight = 0;
bool Layer::g_bLog = false;

int getParamDescriptorsWidth() {
    return 60;
}
int getParamDescriptorsSliderWidth() {
    return 160;
}

// The low 32 bits of a 64-bit integer value (the codec reads 64-bit integers as long long).
static int lowWord(const boost::any& value) {
    // The value must hold a long or a long long: any other type makes the second any_cast throw.
    const unsigned long long bits = value.type() == typeid(long)
                                        ? static_cast<unsigned long long>(boost::any_cast<long>(value))
                                        : static_cast<unsigned long long>(boost::any_cast<long long>(value));
    // Higher bits are dropped, not clamped: 4294967301 (2^32 + 5) gives 5, and 4294967295 gives
    // -1.
    return static_cast<int>(static_cast<uint32_t>(bits));
}

static std::wstring wideTranslation(const char* text) {
    return wxString::FromUTF8(translate(text).c_str()).ToStdWstring();
}

Layer::Layer(int id) : m_id(id) {
    // The qualified call uses the base descriptors, so only their parameters get defaults here.
    makeDefaultParameters(Layer::getParameterDescriptors());
}

Layer::~Layer() = default;

void Layer::makeDefaultParameters(std::vector<kt::parameter_map_t>& descriptors) {
    kt::makeDefault(m_parameters, kt::ParameterMapVector(descriptors), false, true);
}

// The first image is ignored and the work is done on the second, so a layer that needs no other
// input can override the single-image form alone.
int Layer::process(boost::shared_ptr<Image>&, boost::shared_ptr<Image>& image2, int step, int& steps) {
    return process(image2, step, steps);
}

// Drops the middle image and passes the first and third on; with the two-image form above, an
// unoverridden call ends up working on the third.
int Layer::process(boost::shared_ptr<Image>& image, boost::shared_ptr<Image>&,
                   boost::shared_ptr<Image>& image3, int step, int& steps) {
    return process(image, image3, step, steps);
}

boost::shared_ptr<Image> Layer::getProcessingImage() const {
    return boost::shared_ptr<Image>();
}

std::vector<kt::parameter_map_t>& Layer::getParameterDescriptors() {
    // Built on the first call and then shared, so the translated labels keep the language of that
    // moment, and a change made through the returned reference shows in every layer.
    if (m_parameterDescriptors.empty()) {
        kt::parameter_map_t name;
        kt::set_param("name", name, wideTranslation("Name"));
        kt::set_param("bind", name, std::string("name"));
        kt::set_param("type", name, std::string("string"));
        kt::set_param("size", name, kt::math::vec2<int>(getParamDescriptorsWidth(), -1));
        // Over the row: a name is longer than a number.
        kt::set_param("span", name, kt::math::vec2<int>(1, 5));
        kt::set_param("default", name, std::wstring());
        kt::parameter_map_t visible;
        kt::set_param("name", visible, wideTranslation("Visible"));
        kt::set_param("bind", visible, std::string("visible"));
        kt::set_param("type", visible, std::string("bool"));
        kt::set_param("default", visible, true);
        m_parameterDescriptors = {name, visible};
    }
    return m_parameterDescriptors;
}

bool Layer::requireNewDescriptors(const kt::parameter_map_t&) const {
    return false;
}
bool Layer::affectPreviousOnly() const {
    return false;
}
bool Layer::canHaveChildren() const {
    return false;
}
bool Layer::isMask() const {
    return false;
}
bool Layer::keepAfter() const {
    return false;
}
void Layer::parentRemoved() {
    // A mask without a parent is then skipped by processCached.
    m_parent.reset();
}
int Layer::getRequiredSteps() const {
    return 1;
}
bool Layer::fullProcess(const kt::parameter_map_t&) const {
    return true;
}
bool Layer::processRequireParentImage() const {
    return false;
}
void Layer::setMustRecombineOnly() {
    // Makes the next processCached call run process on a copy of the cached image instead of
    // returning that copy as the result.
    m_mustRecombineOnly = true;
}

void Layer::clearCache(bool) {
    m_cache.reset();
    // A pending recombine starts from the cached image, so it is dropped together with it.
    m_mustRecombineOnly = false;
}

int Layer::processCached(boost::shared_ptr<Image>&, boost::shared_ptr<Image>& parentImage,
                         boost::shared_ptr<Image>& workImage, int step, int& steps, bool keepCache) {
    // A mask whose parent is gone has nothing to act on: it reports done and leaves the work image
    // and the step count as they were.
    if (isMask() && m_parent.expired()) return LayerDone;
    if (m_cache) {
        // A new Image is made from the cache, so that process works on that object and not on the
        // cached one.
        workImage.reset(new Image(*m_cache));
        if (!m_mustRecombineOnly) {
            // Reports the full step count, so a caller that counts steps sees the layer as
            // finished at once.
            steps = getRequiredSteps();
            return LayerDone;
        }
    }
    // The work image is passed both first and last, so the default overloads process it in place.
    // Without a cache it is the caller's image; in a recombine it is the copy made above.
    const int result = process(workImage, parentImage, workImage, step, steps);
    m_mustRecombineOnly = false;
    if (result != LayerDone) return result;
    // Reached only once the last step is done, so an unfinished image never enters the cache. With
    // keepCache false, an earlier cache stays as it is.
    if (workImage && keepCache) m_cache.reset(new Image(*workImage));
    return LayerDone;
}

bool Layer::getCache(boost::shared_ptr<Image>& out) const {
    if (!m_cache) return false;
    out.reset(new Image(*m_cache));
    return true;
}

void Layer::setCache(boost::shared_ptr<Image>& image) {
    // A null image is ignored and leaves the present cache in place; clearCache is the way to
    // empty it.
    if (image) m_cache.reset(new Image(*image));
}

void Layer::setParameters(const kt::parameter_map_t& parameters) {
    if (&parameters != &m_parameters) m_parameters = parameters;
}

const std::string& Layer::getName() const {
    std::string name;
    if (kt::get_param("name", m_parameters, name) && !name.empty()) {
        // Kept in a member because a reference is returned; the next call may overwrite the text
        // behind it. A missing or empty name falls back to the title of the layer's type.
        m_name = name;
        return m_name;
    }
    return LayerInfo::getLayerInfo(m_type).title;
}

bool Layer::visible() const {
    // A layer without the parameter counts as visible.
    bool visible = true;
    kt::get_param("visible", m_parameters, visible);
    return visible;
}

void Layer::addChild(boost::shared_ptr<Layer> child) {
    m_children.push_back(child);
    // The layer must already be owned by a shared_ptr, so this cannot be called from a
    // constructor. The parent link does not own, so parent and child do not keep each other alive.
    // Neither a duplicate nor a former parent's list is looked at.
    child->m_parent = shared_from_this();
}

void Layer::removeChild(boost::shared_ptr<Layer> child) {
    const auto end = std::remove(m_children.begin(), m_children.end(), child);
    // A layer that is not a child here keeps its parent link, which may point to another layer.
    if (end == m_children.end()) return;
    m_children.erase(end, m_children.end());
    child->m_parent.reset();
}

bool Layer::moveChildUp(boost::shared_ptr<Layer> child) {
    const auto found = std::find(m_children.begin(), m_children.end(), child);
    // The first child has no neighbour before it; the test also keeps found - 1 within the list.
    // Moving c in a, b, c gives a, c, b.
    if (found == m_children.end() || found == m_children.begin()) return false;
    std::iter_swap(found, found - 1);
    return true;
}

bool Layer::moveChildDown(boost::shared_ptr<Layer> child) {
    const auto found = std::find(m_children.begin(), m_children.end(), child);
    if (found == m_children.end() || found + 1 == m_children.end()) return false;
    std::iter_swap(found, found + 1);
    return true;
}

void Layer::save(std::ostream& stream) const {
    // The order is fixed by load, which reads version, id, type and then the parameters.
    io::writeInt32(stream, 0);
    io::writeInt32(stream, m_id);
    io::writeInt32(stream, m_type);
    // Converted in a copy, so the live parameters keep their in-memory types.
    kt::parameter_map_t saved(m_parameters);
    convertParametersToSave(saved);
    iface::write(stream, saved);
}

void Layer::load(std::istream& stream) {
    io::readInt32(stream, "layer record version");
    const int id = io::readInt32(stream, "layer record id");
    const int type = io::readInt32(stream, "layer record type");
    // Everything is read into locals and taken over at the end, so an exception while reading
    // leaves the layer unchanged. Starting from the current parameters keeps the values of keys
    // that the stream does not hold.
    kt::parameter_map_t parameters(m_parameters);
    readStoredParameters(stream, parameters);
    m_id = id;
    m_type = type;
    m_parameters.swap(parameters);
}

namespace {

// Whether a save writes the value: the types of the stored format and those a save converts to them.
bool keptBySave(const boost::any& value) {
    const std::type_info& type = value.type();
    if (type == typeid(std::vector<boost::any>)) {
        // A list read back from a file (an empty one stays in this form): kept when it holds only
        // integers, which writes the same bytes as the integer list it came from.
        const auto& items = boost::any_cast<const std::vector<boost::any>&>(value);
        // True for an empty list as well, so an empty list survives a save.
        return std::all_of(items.begin(), items.end(),
                           [](const boost::any& item) { return item.type() == typeid(int); });
    }
    // The comparison is by exact type: an unsigned int, for example, is dropped and not converted.
    // A type added here that the stream cannot store as it is also needs a branch in
    // convertParametersToSave.
    return type == typeid(long) || type == typeid(long long) || type == typeid(std::wstring) ||
           type == typeid(kt::math::vec4<float>) || type == typeid(std::vector<int>) || type == typeid(int) ||
           type == typeid(bool) || type == typeid(float) || type == typeid(double) ||
           type == typeid(std::string) || type == typeid(sml::mat<int, 2, 1>) ||
           type == typeid(sml::mat<int, 3, 1>) || type == typeid(sml::mat<float, 2, 1>) ||
           type == typeid(sml::mat<float, 3, 1>) || type == typeid(sml::mat<float, 4, 1>) ||
           type == typeid(sml::mat<double, 2, 1>) || type == typeid(sml::mat<double, 3, 1>) ||
           type == typeid(sml::mat<double, 4, 1>);
}

} // namespace

void Layer::convertParametersToSave(kt::parameter_map_t& parameters) {
    kt::parameter_map_t saved;
    for (const auto& [key, value] : parameters) {
        if (!keptBySave(value)) continue;
        const std::type_info& type = value.type();
        if (type == typeid(long) || type == typeid(long long)) {
            saved[key] = lowWord(value);
        } else if (type == typeid(std::wstring)) {
            std::string text;
            // Read through get_param to turn the wide text into a narrow string; if that fails, an
            // empty text is saved and the key is kept.
            if (!kt::get_param(key.c_str(), parameters, text)) text.clear();
            saved[key] = text;
        } else if (type == typeid(kt::math::vec4<float>)) {
            const auto& colour = boost::any_cast<const kt::math::vec4<float>&>(value);
            sml::mat<float, 4, 1> stored;
            for (int i = 0; i < 4; ++i)
                stored[i] = colour[i];
            saved[key] = stored;
        } else if (type == typeid(std::vector<int>)) {
            const auto& ints = boost::any_cast<const std::vector<int>&>(value);
            // The stored form of a list is a list of any values; convertLoadedParameters turns it
            // back into integers.
            saved[key] = std::vector<boost::any>(ints.begin(), ints.end());
        } else {
            saved[key] = value;
        }
    }
    parameters.swap(saved);
}

void Layer::convertLoadedParameters(kt::parameter_map_t& parameters) {
    for (auto& entry : parameters) {
        boost::any& value = entry.second;
        const std::type_info& type = value.type();
        if (type == typeid(sml::mat<float, 4, 1>)) {
            const auto& stored = boost::any_cast<const sml::mat<float, 4, 1>&>(value);
            value = kt::math::vec4<float>(stored[0], stored[1], stored[2], stored[3]);
        } else if (type == typeid(long) || type == typeid(long long)) {
            value = lowWord(value);
        } else if (type == typeid(std::vector<boost::any>)) {
            const auto& items = boost::any_cast<const std::vector<boost::any>&>(value);
            std::vector<int> ints;
            for (const boost::any& item : items) {
                if (item.type() == typeid(int))
                    ints.push_back(boost::any_cast<int>(item));
                else if (item.type() == typeid(long) || item.type() == typeid(long long))
                    ints.push_back(lowWord(item));
                else
                    break;
            }
            // Only a list made up wholly of integers is converted. For 1, 2.5 the loop stops with
            // one of two items, so the list stays as it was and readStoredParameters then drops
            // it. An empty list stays too, since nothing shows its element type.
            if (!items.empty() && ints.size() == items.size()) value = ints;
        }
    }
}

void Layer::readStoredParameters(std::istream& stream, kt::parameter_map_t& target) {
    kt::parameter_map_t stored;
    iface::read(stream, stored);
    // Must come before the keptBySave test, which judges the converted values: a list of 64-bit
    // integers passes only after it has become a list of int.
    convertLoadedParameters(stored);
    // Moved, not copied: a stored text can be very large.
    for (auto& [key, value] : stored)
        if (keptBySave(value)) target[key] = std::move(value);
}

void Layer::setCustomViewportSize(int width, int height) {
    m_customWidth = width;
    m_customHeight = height;
}

void Layer::setScreenSizeGL(int width, int height) {
    m_iGLWidth = width;
    m_iGLHeight = height;
}

void Layer::getScreenSizeGL(int& width, int& height) {
    // The host is asked only while no usable size is held. Once found, the size stays until
    // setScreenSizeGL changes it; setting 0 x 0 makes the next call ask again. Without a host view
    // the held values are returned, which may be zero.
    if (m_iGLWidth <= 0 || m_iGLHeight <= 0) {
        int w = 0, h = 0;
        if (HostView* view = hostView(); view && view->viewportSize(w, h)) {
            m_iGLWidth = w;
            m_iGLHeight = h;
        }
    }
    width = m_iGLWidth;
    height = m_iGLHeight;
}

void Layer::getProcessingSize(int& width, int& height) const {
    // Both dimensions must be set: -1 in either one selects the screen size for both.
    if (m_customWidth != -1 && m_customHeight != -1) {
        width = m_customWidth;
        height = m_customHeight;
    } else {
        getScreenSizeGL(width, height);
    }
}

void Layer::setViewportDepth(unsigned char* depth, float* depthFloat, float nearPlane, float farPlane,
                             int width, int height) {
    // Only the pointers are stored, so both buffers must stay valid for as long as the layer may
    // read them.
    m_viewportDepth = depth;
    m_viewportDepthFloat = depthFloat;
    m_depthWidth = width;
    m_depthHeight = height;
    m_near = nearPlane;
    m_far = farPlane;
}

kt::parameter_map_t Layer::parametersInRange(const std::vector<kt::parameter_map_t>& descriptors) const {
    // Works on a copy, so the layer's own parameters keep their out-of-range values.
    kt::parameter_map_t parameters = m_parameters;
    for (const kt::parameter_map_t& descriptor : descriptors) {
        std::string bind;
        double min = 0.0, max = 0.0, value = 0.0;
        // A descriptor without a bound name or without both limits sets no range, and its
        // parameter passes through as it is.
        if (!kt::get_param("bind", descriptor, bind) || !kt::get_param("min", descriptor, min) ||
            !kt::get_param("max", descriptor, max))
            continue;
        auto entry = parameters.find(bind);
        if (entry == parameters.end() ||
            !kt::get_param(entry->second, value, boost::integral_constant<bool, true>()))
            continue;
        // NaN compares false both ways and so lands on the minimum.
        if (!(value >= min))
            entry->second = descriptor.at("min");
        else if (value > max)
            entry->second = descriptor.at("max");
    }
    return parameters;
}

} // namespace limnex
