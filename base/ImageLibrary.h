#pragma once

#include "base/bmp_image.h"

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace kt {
namespace image {

// The identity of an image file: modification time, size and path. A rewritten file gets a new identity
// under the same path.
struct ImageID {
    int time = 0;
    int size = 0;
    std::string path;

    // Never throws: what cannot be read about the file stays 0.
    static ImageID create(const std::string& path);

    bool operator==(const ImageID& other) const {
        return time == other.time && size == other.size && path == other.path;
    }
    bool operator!=(const ImageID& other) const { return !(*this == other); }
};

// A numbered collection of images with their file identities. The same identity is stored once, erased
// slots are reused without renumbering the others, and thumbnails are computed once per size.
class ImageLibrary {
public:
    typedef std::pair<bmp_image, ImageID> entry_t;

    explicit ImageLibrary(bool readOnly);

    virtual void clear();
    // The index of the image: an existing entry with the same identity unless `forceNew`, else the first
    // free slot, else a new one. -1 from a read-only library.
    virtual int addImage(const bmp_image& image, const ImageID& id, bool forceNew);
    virtual void eraseImage(int index);

    const std::vector<entry_t>& getImages() const { return m_images; }
    // The entry, or an empty one for an index outside the library.
    const entry_t& getImage(int index) const;
    void setImage(int index, const entry_t& entry);
    bool isUsed(int index) const;
    bool readOnly() const { return m_readOnly; }

    // A resized copy of the entry's image, cached by (index, width, height). False, `out` untouched, for
    // an empty slot or an index outside the library.
    bool getThumbnail(int index, int width, int height, bmp_image& out) const;

private:
    void dropThumbnails(int index);

    std::vector<entry_t> m_images;
    std::vector<bool> m_used;
    entry_t m_empty;
    bool m_readOnly;
    mutable std::map<std::tuple<int, int, int>, bmp_image> m_thumbnails;
};

} // namespace image
} // namespace kt
