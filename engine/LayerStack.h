#pragma once

#include "engine/Layer.h"

#include <boost/shared_ptr.hpp>

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace limnex {

// The layers of one model in processing order (each top-level layer directly followed by its children)
// and the project's global parameters. Every edit drops the cached results of exactly the layers whose
// output can change.
class LayerStack {
public:
    LayerStack() = default;

    // A new layer of a registered type with id, or with a new unique id when id is -1; not added to the
    // stack. Null for a type without a registered constructor.
    boost::shared_ptr<Layer> createLayer(int type, int id = -1) const;
    // The smallest id from 0 up that no layer carries.
    int getUniqueLayerID() const;

    boost::shared_ptr<Layer> appendLayer(int type, int id = -1);
    boost::shared_ptr<Layer> insertLayer(int type, int afterId);
    void eraseLayer(int id);
    bool moveLayerUp(int id);
    bool moveLayerDown(int id);
    void setLayerParameters(int id, const kt::parameter_map_t& parameters);

    // Attaches masks and "affect previous only" filters to the nearest image layer before them and detaches
    // children that no longer affect their parent; true when anything changed.
    bool fixHierarchy();
    void repositionChildren();
    void clearNextCache(boost::shared_ptr<Layer> layer, bool includeLayer, bool keepSource);
    void clearCache();

    const kt::parameter_map_t& getParameters() const { return m_globalParameters; }
    void setParameters(const kt::parameter_map_t& parameters);

    boost::shared_ptr<Layer> getLayer(int index) const;
    boost::shared_ptr<Layer> getLayerByID(int id) const;
    int getLayerCount() const { return int(m_layers.size()); }

    void makeDirty(bool dirty) { m_dirty = dirty; }
    bool isDirty() const { return m_dirty; }
    void clear();

    int getRequiredSteps() const;
    bool multiPass() const;
    // Why a run of this stack has no picture to give (no effects, or every one hidden); empty when it has.
    std::string nothingToDraw() const;
    bool canModifyViewPosition() const;
    bool hasStyleLayers() const;
    bool hasUmbrant() const;

    // The project stream: version 1, the global parameters, then every layer with its record and the ids
    // of its children.
    void save(std::ostream& stream) const;
    // Replaces the layers by those of the stream and merges its global parameters into the stack's. A
    // stream that is damaged (short, an unknown layer type, a child id that names no layer, a cycle, a
    // duplicate id) or of a newer version leaves the stack exactly as it was and gives false; the reason
    // is then in getLoadError().
    bool load(std::istream& stream);
    const std::string& getLoadError() const { return m_loadError; }
    // Whether the last load was refused because the stream is of a newer version than this reader.
    bool loadRefusedAsNewer() const { return m_loadRefusedAsNewer; }

    kt::parameter_map_t m_globalParameters;
    std::vector<boost::shared_ptr<Layer>> m_layers;
    std::map<int, boost::shared_ptr<Layer>> m_layersById;
    bool m_dirty = false;

private:
    std::string m_loadError;
    bool m_loadRefusedAsNewer = false;

    int indexOf(const boost::shared_ptr<Layer>& layer) const;
    // Whether a top-level layer is shown: without one a run draws nothing.
    bool anyVisible() const;
};

} // namespace limnex
