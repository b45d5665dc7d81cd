#pragma once

namespace limnex {

// A layer whose picture another extension renders while the view keeps redrawing (the ambient-occlusion
// layer). The processor forwards the renderer's progress reports, keeps stepping while one waits, and
// abandons the renders when an evaluation starts or stops.
class AORenderLayer {
public:
    virtual ~AORenderLayer();
    virtual void stopRendering() = 0;
    // A progress report (0 to 1) for a renderer id; true when the id is this layer's render in flight.
    virtual bool progressCallback(float progress, int rendererId) = 0;
    // Whether the layer still waits for its render.
    virtual bool waitingForRender() const = 0;
};

// Installed by the layer family that renders through the sibling: the layer registered under a renderer
// id, null when none is.
typedef AORenderLayer* (*AORendererLookup)(int rendererId);
void setAORendererLookup(AORendererLookup lookup);
AORenderLayer* findAORenderer(int rendererId);

} // namespace limnex
