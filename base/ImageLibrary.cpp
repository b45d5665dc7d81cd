/*
 * Keeps images in numbered slots, where an index stays valid until its entry is erased or the
 * library is cleared. The image list and the used flags run in parallel, so both must grow and
 * shrink together. Thumbnails are made on first request and cached under the slot's index, which
 * is why adding, replacing or erasing an entry also drops what is cached for that index.
 */
#include "base/ImageLibrary.h"

#include "base/StringUtils.h"

#include <boost/filesystem/operations.hpp>

#include <limits>

namespace kt {
namespace image {

// Without a modification time the size is not asked for either. A missing file thus gives 0, 0 and
// its path, and two such identities of one path compare equal.
ImageID ImageID::create(const std::string& path) {
    ImageID id;
    id.path = path;
    const boost::filesystem::path p(kt::UTF8ToWString(path));
    boost::system::error_code ec;
    const std::time_t t = boost::filesystem::last_write_time(p, ec);
    if (ec) return id;
    id.time = static_cast<int>(t);
    const boost::uintmax_t size = boost::filesystem::file_size(p, ec);
    if (!ec) id.size = static_cast<int>(size);
    return id;
}

ImageLibrary::ImageLibrary(bool readOnly) : m_readOnly(readOnly) {}

void ImageLibrary::clear() {
    m_images.clear();
    m_used.clear();
    m_thumbnails.clear();
}

int ImageLibrary::addImage(const bmp_image& image, const ImageID& id, bool forceNew) {
    if (m_readOnly) return -1;
    if (!forceNew) {
        for (size_t i = 0; i < m_images.size(); ++i)
            if (m_used[i] && m_images[i].second == id) return static_cast<int>(i);
    }
    // The lowest free slot is taken first: with 0, 1 and 2 in use and 1 erased, the next new image
    // gets 1.
    for (size_t i = 0; i < m_images.size(); ++i) {
        if (!m_used[i]) {
            m_images[i] = entry_t(image, id);
            m_used[i] = true;
            dropThumbnails(static_cast<int>(i));
            return static_cast<int>(i);
        }
    }
    m_images.emplace_back(image, id);
    m_used.push_back(true);
    dropThumbnails(static_cast<int>(m_images.size() - 1));
    return static_cast<int>(m_images.size() - 1);
}

void ImageLibrary::eraseImage(int index) {
    if (m_readOnly || index < 0 || static_cast<size_t>(index) >= m_images.size()) return;
    m_images[static_cast<size_t>(index)] = entry_t();
    m_used[static_cast<size_t>(index)] = false;
    dropThumbnails(index);
}

// The reference points into the vector, so an addImage that has to enlarge it leaves the reference
// dangling.
const ImageLibrary::entry_t& ImageLibrary::getImage(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_images.size()) return m_empty;
    return m_images[static_cast<size_t>(index)];
}

void ImageLibrary::setImage(int index, const entry_t& entry) {
    if (index < 0 || static_cast<size_t>(index) >= m_images.size()) return;
    m_images[static_cast<size_t>(index)] = entry;
    dropThumbnails(index);
}

bool ImageLibrary::isUsed(int index) const {
    return index >= 0 && static_cast<size_t>(index) < m_used.size() && m_used[static_cast<size_t>(index)];
}

bool ImageLibrary::getThumbnail(int index, int width, int height, bmp_image& out) const {
    const auto key = std::make_tuple(index, width, height);
    const auto cached = m_thumbnails.find(key);
    if (cached != m_thumbnails.end()) {
        out = cached->second;
        return true;
    }
    const bmp_image& source = getImage(index).first;
    if (source.format == bmp_image::FORMAT_NONE) return false;
    bmp_image thumbnail(source, width, height);
    m_thumbnails.emplace(key, thumbnail);
    out = std::move(thumbnail);
    return true;
}

// A thumbnail of an entry that changed would show the old picture.
void ImageLibrary::dropThumbnails(int index) {
    // Keys sort by index first, so one index's thumbnails lie side by side, and the smallest
    // possible sizes find the first of them.
    auto it = m_thumbnails.lower_bound(
        std::make_tuple(index, std::numeric_limits<int>::min(), std::numeric_limits<int>::min()));
    while (it != m_thumbnails.end() && std::get<0>(it->first) == index)
        it = m_thumbnails.erase(it);
}

} // namespace image
} // namespace kt
