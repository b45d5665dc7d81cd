/*
 * Blurs 8-bit planes or interleaved channels with a pass along the rows and then one along the
 * columns, each shared out between Filter workers in groups of lines. The public functions check
 * their input, describe the memory as Layouts and hand at most kMaxPlanes planes at a time to
 * blurLayouts, which runs the passes or copies where one is left out. The row pass writes planar
 * bytes, and the column pass reads these and writes in place or to the final layout. A negative
 * sigma goes to CImg's own blur instead.
 */
#include "layers/common/RecursiveBlur.h"

#include "engine/Filter.h"
#include "engine/ImageBuffers.h"
#include "layers/common/kernels/RecursiveBlur.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

// Has to stand before the include, where CImg reads it: 0 leaves out its window code and the
// display library that would need.
#define cimg_display 0
#include <CImg.h>

namespace limnex {

namespace {

using recursiveblur::Deriche;
using recursiveblur::interleavedLayout;
using recursiveblur::kLanes;
using recursiveblur::kMaxPlanes;
using recursiveblur::Layout;
using recursiveblur::PassJob;
using recursiveblur::planarLayout;
using recursiveblur::unitsAtOnce;

// Scratch memory of one worker: copies of a pass's functor start without any. The doubles are aligned for
// the widest vectors.
struct Scratch {
    // Memory from the aligned new[] must go back through the aligned delete[] with the same 64,
    // which unique_ptr's default deleter would not call.
    struct Free {
        void operator()(double* p) const { ::operator delete[](p, std::align_val_t(64)); }
    };
    std::unique_ptr<double[], Free> forward;
    std::unique_ptr<unsigned char[]> lines;
    size_t forwardSize = 0, linesSize = 0;

    Scratch() = default;
    // Written out because the unique_ptr members would otherwise make the functor uncopyable.
    // Assignment likewise leaves the buffers of its left side alone.
    Scratch(const Scratch&) {}
    Scratch& operator=(const Scratch&) { return *this; }

    // Grows and never shrinks. The contents are neither initialised nor carried over on growth,
    // and a larger request invalidates the earlier pointer.
    double* doubles(size_t n) {
        if (forwardSize < n) {
            forward.reset(new (std::align_val_t(64)) double[n]);
            forwardSize = n;
        }
        return forward.get();
    }
    unsigned char* bytes(size_t n) {
        if (linesSize < n) {
            lines.reset(new unsigned char[n]);
            linesSize = n;
        }
        return lines.get();
    }
};

// One pass over groups of lines: Filter's rows are the lines (the image's rows, or its columns), and the
// line that starts a group filters it. A group is 16 lines of every plane, or several such when there are
// fewer planes than the vector form filters at once.
class FilterFunctorBlurLines : public FilterFunctor {
public:
    FilterFunctorBlurLines(const Layout& source, const Layout* target, float sigma, bool alongRows)
        : FilterFunctor(nullptr, 0), m_source(source), m_target(target ? *target : Layout()),
          m_hasTarget(target != nullptr), m_deriche(sigma), m_alongRows(alongRows) {}

    void row(int line, int, int, size_t) {
        // A column pass may have no target, so its count has to come from the source.
        const int planes = m_alongRows ? m_target.count : m_source.count;
        const int atOnce = unitsAtOnce(), groups = std::max(1, atOnce / planes);
        if (line % (kLanes * groups) != 0) return;
        // Filter's width is the length of a line.
        const int length = m_width, lines = m_height;
        const int units = planes * groups;
        PassJob job{&m_source, m_hasTarget ? &m_target : nullptr, 0, 0, line, groups, &m_deriche, nullptr,
                    nullptr};
        // One double per pixel of a line, for kLanes lines of each unit filtered together; units
        // beyond atOnce add no room.
        job.forward = m_scratch.doubles(size_t(length) * std::min(units, atOnce) * kLanes);
        if (m_alongRows) {
            job.width = length;
            job.height = lines;
            job.lines = m_scratch.bytes(size_t(units) * (length + kLanes) * kLanes);
        } else {
            // Filter was given the sizes swapped for this pass, so they are swapped back to the
            // picture's own.
            job.width = lines;
            job.height = length;
            job.lines = m_scratch.bytes(size_t(planes) * length * kLanes);
        }
        m_alongRows ? recursiveblur::filterRows(job) : recursiveblur::filterColumns(job);
    }

    Layout m_source, m_target;
    bool m_hasTarget;
    Deriche m_deriche;
    bool m_alongRows;
    Scratch m_scratch;
};

// Copies every plane of source to target where a pass that would have done so is left out.
void copyPlanes(const Layout& source, const Layout& target, int width, int height) {
    // Going through at() lets planar and interleaved layouts mix. The target's count decides, so
    // the source must offer at least as many planes.
    for (int c = 0; c < target.count; ++c)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                *target.at(c, x, y) = *source.at(c, x, y);
}

// Blurs up to four planes from source into target. `planes` is a planar buffer for the result of the
// row pass: target itself when target is planar.
void blurLayouts(const Layout& source, const Layout& target, const Layout& planes, int width, int height,
                 float sigma) {
    // A side of one pixel has no neighbours to mix, so its pass is left out, as both are for a
    // sigma below 0.1.
    const bool rows = width > 1 && sigma >= 0.1f, columns = height > 1 && sigma >= 0.1f;
    // Null tells the column pass to filter planes in place.
    const Layout* last = planes.base == target.base ? nullptr : &target;
    if (rows) {
        Filter<FilterFunctorBlurLines> pass(width, height,
                                            FilterFunctorBlurLines(source, &planes, sigma, true));
        pass.doWork();
    } else if (source.base != planes.base || columns) {
        // The column pass reads from planes, so a skipped row pass must still fill it, as for a
        // picture 1 wide and 100 high. With no pass at all the bytes go straight to target.
        copyPlanes(source, columns ? planes : target, width, height);
        if (!columns) return;
    }
    if (columns) {
        // Swapped sizes make the picture's columns Filter's rows. This pass reads the finished
        // bytes of the row pass, so the two cannot change places or overlap.
        Filter<FilterFunctorBlurLines> pass(height, width,
                                            FilterFunctorBlurLines(planes, last, sigma, false));
        pass.doWork();
    } else if (last) {
        // Only the row pass ran, as for a height of 1, and its result still sits in the
        // intermediate buffer.
        copyPlanes(planes, target, width, height);
    }
}

// A planar buffer of planeCount planes for the row pass's result, from the engine's pool.
class PooledPlanes {
public:
    PooledPlanes(int width, int height, int planeCount)
        : m_size(size_t(width) * size_t(height) * size_t(planeCount)), m_data(imagebuffers::take(m_size)) {}
    ~PooledPlanes() { imagebuffers::give(m_data, m_size); }
    // A copy would give the same buffer back to the pool twice.
    PooledPlanes(const PooledPlanes&) = delete;
    PooledPlanes& operator=(const PooledPlanes&) = delete;
    unsigned char* data() const { return m_data; }

private:
    // Declared before m_data, whose initialiser uses it: members are initialised in order of
    // declaration.
    size_t m_size;
    unsigned char* m_data;
};

} // namespace

void recursiveBlur(cimg_library::CImg<unsigned char>& planes, float sigma) {
    // CImg takes a negative sigma as a percentage of the picture's size, and a picture of several
    // slices also needs a blur along its depth, which the two passes here do not do.
    if (sigma < 0.0f || planes.depth() != 1) {
        planes.blur(sigma, 1, false);
        return;
    }
    if (planes.is_empty()) return;
    recursiveBlur(planes.data(), planes.width(), planes.height(), planes.spectrum(), sigma);
}

void recursiveBlur(unsigned char* planes, int width, int height, int planeCount, float sigma) {
    if (!planes || width <= 0 || height <= 0 || planeCount <= 0) return;
    if (sigma < 0.0f) {
        // The last argument makes the image share the caller's memory, so the blur lands in planes
        // without a copy.
        cimg_library::CImg<unsigned char> shared(planes, unsigned(width), unsigned(height), 1,
                                                 unsigned(planeCount), true);
        shared.blur(sigma, 1, false);
        return;
    }
    if (sigma < 0.1f) return;
    const size_t planeBytes = size_t(width) * size_t(height);
    // With kMaxPlanes 4, six planes go as four and then two. Each batch is its own source, target
    // and intermediate buffer.
    for (int first = 0; first < planeCount; first += kMaxPlanes) {
        const Layout layout = planarLayout(planes + first * planeBytes, width, height,
                                           std::min(kMaxPlanes, planeCount - first));
        blurLayouts(layout, layout, layout, width, height, sigma);
    }
}

void recursiveBlurChannels(unsigned char* pixels, int width, int height, int channels, int planeCount,
                           float sigma) {
    if (!pixels || width <= 0 || height <= 0 || channels <= 0 || planeCount <= 0) return;
    planeCount = std::min({planeCount, channels, kMaxPlanes});
    if (sigma < 0.0f) {
        // CImg wants planar bytes, so the channels are copied out, blurred and copied back.
        cimg_library::CImg<unsigned char> planes(width, height, 1, planeCount);
        const Layout image = interleavedLayout(pixels, width, channels, planeCount);
        const Layout copy = planarLayout(planes.data(), width, height, planeCount);
        copyPlanes(image, copy, width, height);
        planes.blur(sigma, 1, false);
        copyPlanes(copy, image, width, height);
        return;
    }
    if (sigma < 0.1f) return;
    PooledPlanes buffer(width, height, planeCount);
    const Layout image = interleavedLayout(pixels, width, channels, planeCount);
    // Image can be both source and target because the row pass writes only to the buffer and the
    // column pass reads only from it.
    blurLayouts(image, image, planarLayout(buffer.data(), width, height, planeCount), width, height, sigma);
}

void recursiveBlurToPlanes(const unsigned char* pixels, int channels, unsigned char* planes, int width,
                           int height, int planeCount, float sigma) {
    if (!pixels || !planes || width <= 0 || height <= 0 || channels <= 0 || planeCount <= 0) return;
    // Not limited to channels: the surplus planes repeat the last channel, so a grey picture can
    // fill three planes.
    planeCount = std::min(planeCount, kMaxPlanes);
    const Layout image = interleavedLayout(const_cast<unsigned char*>(pixels), width, channels, planeCount);
    const Layout target = planarLayout(planes, width, height, planeCount);
    if (sigma < 0.0f) {
        copyPlanes(image, target, width, height);
        recursiveBlur(planes, width, height, planeCount, sigma);
        return;
    }
    // A sigma below 0.1 is not turned away earlier, because the pixels must still be copied to
    // planes.
    blurLayouts(image, target, target, width, height, sigma);
}

} // namespace limnex
