#pragma once

#include "layers/sketch/LayerSketchLine.h"
#include "layers/sketch/LayerSketchSharedData.h"
#include "layers/sketch/SketchRandom.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <memory>

namespace limnex {

// Number of bands the strokes are generated in, one per processing step after the first.
constexpr int kSketchBands = 9;

// Positions first, first + step, … last (inclusive) of one band of the outer scan axis, already cut back to
// the image; empty when the band lies wholly outside it.
struct SketchBandRange {
    int first = 0;
    int last = -1;
    int step = 1;
    bool empty = true;
};

// Band k of the axis scanned from start towards end with step ±1 (end excluded for +1, included for −1).
SketchBandRange sketchBandRange(int start, int end, int step, int band, int bands = kSketchBands);

// Receives every accepted line in generation order; returning false stops the band's generation.
using SketchLineSink = std::function<bool(boost::shared_ptr<LayerSketchLine>&&)>;

// Finds the seeds of one band, traces a stroke from each and hands the accepted ones to sink. Writes the
// flag buffer of the shared data; reads its guide and settings. The generator is reseeded with 610 first.
// Returns the number of lines accepted.
int generateSketchBand(LayerSketchSharedData& shared, int band, SketchRandom& random,
                       const SketchLineSink& sink);

// The strokes of one band, generated a part at a time: each run() goes on from the outer line where the last
// one stopped, with the random numbers, disc shapes and spacing state of one uninterrupted pass, so the
// parts together give exactly the band's strokes in the band's order. Reseeds the generator with 610 when
// made. A sink that asks to stop ends the band.
class SketchBandGenerator {
public:
    SketchBandGenerator(LayerSketchSharedData& shared, int band, SketchRandom& random);
    ~SketchBandGenerator();
    SketchBandGenerator(const SketchBandGenerator&) = delete;
    SketchBandGenerator& operator=(const SketchBandGenerator&) = delete;

    // Scans whole outer lines of the band until at least `pixels` pixels are scanned or the band ends.
    void run(const SketchLineSink& sink, size_t pixels = SIZE_MAX);
    bool done() const;
    // Lines accepted so far.
    int accepted() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

struct SketchDiscOffset {
    int dx;
    int dy;
};

// Pixel offsets of the disc the walk tests at spacing s, rounded up to D: every (dx, dy) with both in
// −D … D − 1 and dx² + dy² ≤ s², rows first; D = 0 gives the centre alone.
std::vector<SketchDiscOffset> sketchDiscOffsets(int D, float s);

// Scratch space one painter reuses from line to line.
struct SketchPaintScratch {
    std::vector<uint64_t> pixels;
};

// Paints one line into the shared data's target and coverage. Only the pixels the line covers are read and
// written, all of them within LayerSketchLine::kPaintReach of its radius around its axis.
void paintSketchLine(const LayerSketchLine& line, LayerSketchSharedData& shared, SketchPaintScratch& scratch);

} // namespace limnex
