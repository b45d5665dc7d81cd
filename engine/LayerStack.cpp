/*
 * Keeps the layers in one flat list beside an id map over the same objects, while the parent and
 * child links live in the layers themselves. An edit changes the list or the links, and
 * fixHierarchy and repositionChildren then bring the two back into agreement. clearNextCache drops
 * the results behind a change; it finds its layer by position, so the layer must be in the list at
 * that moment. Loading builds its layers aside and swaps them in after the last check.
 */
#include "engine/LayerStack.h"

#include "engine/LayerFactory.h"
#include "engine/StreamIO.h"
#include "engine/Translate.h"
#include "params/AnyMapIO.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace limnex {

namespace {
const int kStreamVersion = 1;
// These are compared with getType(), whose value save also writes into projects, so they have to
// stay equal to the types the layers report.
const int kSceneImageType = 12;
const int kSceneTransitionType = 13;
const int kStyleType = 14;
const int kUmbrantType = 20;

[[noreturn]] void damaged(const std::string& reason) {
    throw std::runtime_error(reason);
}
} // namespace

int LayerStack::indexOf(const boost::shared_ptr<Layer>& layer) const {
    const auto found = std::find(m_layers.begin(), m_layers.end(), layer);
    return found == m_layers.end() ? -1 : int(found - m_layers.begin());
}

boost::shared_ptr<Layer> LayerStack::createLayer(int type, int id) const {
    if (!isLayerTypeRegistered(type)) return boost::shared_ptr<Layer>();
    return createRegisteredLayer(type, id == -1 ? getUniqueLayerID() : id);
}

int LayerStack::getUniqueLayerID() const {
    std::set<int> ids;
    for (const auto& layer : m_layers)
        ids.insert(layer->getId());
    int candidate = 0;
    while (ids.count(candidate))
        ++candidate;
    return candidate;
}

boost::shared_ptr<Layer> LayerStack::appendLayer(int type, int id) {
    boost::shared_ptr<Layer> layer = createLayer(type, id);
    if (!layer) return layer;
    m_layers.push_back(layer);
    m_layersById[layer->getId()] = layer;
    fixHierarchy();
    repositionChildren();
    return layer;
}

boost::shared_ptr<Layer> LayerStack::insertLayer(int type, int afterId) {
    const int position = indexOf(getLayerByID(afterId));
    if (position < 0) return boost::shared_ptr<Layer>();
    boost::shared_ptr<Layer> layer = createLayer(type, -1);
    if (!layer) return layer;
    // The layer may land between a parent and its children: X inserted behind A in A, a1, B gives
    // A, X, a1, B, which repositionChildren turns into A, a1, X, B.
    m_layers.insert(m_layers.begin() + position + 1, layer);
    m_layersById[layer->getId()] = layer;
    fixHierarchy();
    repositionChildren();
    clearNextCache(layer, true, false);
    return layer;
}

void LayerStack::eraseLayer(int id) {
    const boost::shared_ptr<Layer> layer = getLayerByID(id);
    const int position = indexOf(layer);
    if (position < 0) return;
    // Comes before the erase, as clearNextCache does nothing for a layer that is no longer in the
    // list.
    clearNextCache(layer, true, false);
    m_layers.erase(m_layers.begin() + position);
    m_layersById.erase(id);
    for (const auto& child : layer->m_children)
        child->parentRemoved();
    if (const boost::shared_ptr<Layer> parent = layer->getParent()) {
        clearNextCache(parent, true, false);
        parent->removeChild(layer);
    }
    fixHierarchy();
    repositionChildren();
}

bool LayerStack::moveLayerUp(int id) {
    const boost::shared_ptr<Layer> layer = getLayerByID(id);
    if (!layer) return false;
    if (const boost::shared_ptr<Layer> parent = layer->getParent()) {
        clearNextCache(parent, true, false);
        const bool moved = parent->moveChildUp(layer);
        if (moved) repositionChildren();
        return moved;
    }
    const int position = indexOf(layer);
    if (position <= 0) return false;
    m_layers.erase(m_layers.begin() + position);
    // Steps back over children to the head of the group before: B moved up in A, a1, B starts at
    // a1, goes on to A at 0 and is inserted there, giving B, A, a1.
    int target = position - 1;
    while (target > 0 && m_layers[size_t(target)]->isChild())
        --target;
    m_layers.insert(m_layers.begin() + target, layer);
    clearNextCache(layer, true, false);
    repositionChildren();
    return true;
}

bool LayerStack::moveLayerDown(int id) {
    const boost::shared_ptr<Layer> layer = getLayerByID(id);
    if (!layer) return false;
    if (const boost::shared_ptr<Layer> parent = layer->getParent()) {
        clearNextCache(parent, true, false);
        const bool moved = parent->moveChildDown(layer);
        if (moved) repositionChildren();
        return moved;
    }
    const int position = indexOf(layer);
    if (position < 0) return false;
    // Dropped at the old place, from which the layer about to be passed is still reached; after
    // the move that one would stand ahead and keep a stale result.
    clearNextCache(layer, true, false);
    if (position + 1 == int(m_layers.size())) return false;
    m_layers.erase(m_layers.begin() + position);
    // The layer's own children now stand at its old place and are skipped to reach the next
    // top-level layer. Moving A down in A, a1, B, b1 leaves a1, B, b1; target goes from 0 to 1, A
    // goes in at 2, and repositionChildren makes B, b1, A, a1 of it.
    size_t target = size_t(position);
    while (target < m_layers.size() && m_layers[target]->isChild())
        ++target;
    if (target >= m_layers.size())
        m_layers.push_back(layer);
    else
        m_layers.insert(m_layers.begin() + long(target) + 1, layer);
    repositionChildren();
    return true;
}

void LayerStack::setLayerParameters(int id, const kt::parameter_map_t& parameters) {
    const boost::shared_ptr<Layer> layer = getLayerByID(id);
    if (!layer) return;
    // Has to be asked while the layer still holds its old parameters, which setParameters
    // replaces.
    const bool full = layer->fullProcess(parameters);
    layer->setParameters(parameters);
    // A changed child lets its parent keep the source and recombine, even when the child itself
    // needs full processing. A top-level layer keeps its source unless full is set.
    if (const boost::shared_ptr<Layer> parent = layer->getParent()) {
        clearNextCache(parent, true, true);
        parent->setMustRecombineOnly();
    } else {
        clearNextCache(layer, true, !full);
    }
    if (!full) layer->setMustRecombineOnly();
}

// Passes repeat until one changes nothing, since a new link may decide what another layer can
// attach to. The list keeps its order meanwhile, so the indices stay valid. Callers that edited
// the list still call repositionChildren themselves, because it runs here just when a link
// changed.
bool LayerStack::fixHierarchy() {
    bool changedAny = false;
    for (;;) {
        bool changed = false;
        for (size_t i = 0; i < m_layers.size(); ++i) {
            const boost::shared_ptr<Layer> layer = m_layers[i];
            const bool attached = layer->isChild();
            if (layer->affectPreviousOnly() && !attached) {
                boost::shared_ptr<Layer> parent;
                for (size_t j = i; j-- > 0;) {
                    if (m_layers[j]->canHaveChildren()) {
                        parent = m_layers[j];
                        break;
                    }
                }
                // A layer never becomes the child of one of its own children.
                if (!parent || parent->getParent() == layer) continue;
                clearNextCache(layer, true, false);
                parent->addChild(layer);
                clearNextCache(parent, true, false);
                changed = true;
            } else if (!layer->affectPreviousOnly() && attached) {
                const boost::shared_ptr<Layer> parent = layer->getParent();
                parent->removeChild(layer);
                clearNextCache(parent, true, false);
                clearNextCache(layer, true, false);
                changed = true;
            }
        }
        if (!changed) break;
        changedAny = true;
    }
    if (changedAny) repositionChildren();
    return changedAny;
}

// Relies on each child being in the m_children of a top-level layer: a child of a child, or one
// missing from its parent's list, would drop out of m_layers here while staying in m_layersById.
void LayerStack::repositionChildren() {
    std::vector<boost::shared_ptr<Layer>> topLevel;
    for (const auto& layer : m_layers)
        if (!layer->isChild()) topLevel.push_back(layer);
    m_layers.clear();
    for (const auto& layer : topLevel) {
        m_layers.push_back(layer);
        for (const auto& child : layer->m_children)
            m_layers.push_back(child);
    }
}

// keepSource applies to the given layer alone. In A, a1, B, C a call for A clears A, B and C and
// passes over a1; a call for a1 would leave A as it is, which is why edits of a child pass the
// parent too.
void LayerStack::clearNextCache(boost::shared_ptr<Layer> layer, bool includeLayer, bool keepSource) {
    const int position = indexOf(layer);
    if (position < 0) return;
    if (includeLayer) layer->clearCache(keepSource);
    for (size_t i = size_t(position) + 1; i < m_layers.size(); ++i)
        if (!m_layers[i]->isChild()) m_layers[i]->clearCache(false);
}

void LayerStack::clearCache() {
    for (const auto& layer : m_layers)
        layer->clearCache(false);
}

void LayerStack::setParameters(const kt::parameter_map_t& parameters) {
    // getParameters hands out this very map, so a caller may pass it back; the copy is then
    // skipped and the caches are still dropped.
    if (&parameters != &m_globalParameters) m_globalParameters = parameters;
    clearCache();
}

boost::shared_ptr<Layer> LayerStack::getLayer(int index) const {
    if (index < 0 || index >= int(m_layers.size())) return boost::shared_ptr<Layer>();
    return m_layers[size_t(index)];
}

boost::shared_ptr<Layer> LayerStack::getLayerByID(int id) const {
    const auto found = m_layersById.find(id);
    return found == m_layersById.end() ? boost::shared_ptr<Layer>() : found->second;
}

// The caches go first, while the layers are still listed, because other owners may keep the layers
// alive. The global parameters stay.
void LayerStack::clear() {
    clearCache();
    m_layers.clear();
    m_layersById.clear();
    m_dirty = true;
}

int LayerStack::getRequiredSteps() const {
    int steps = 0;
    for (const auto& layer : m_layers)
        if (!layer->isChild()) steps += layer->getRequiredSteps();
    return steps;
}

// One visible top-level layer of two steps is enough, while ten layers of one step each give
// false.
bool LayerStack::multiPass() const {
    return std::any_of(m_layers.begin(), m_layers.end(), [](const boost::shared_ptr<Layer>& layer) {
        return !layer->isChild() && layer->visible() && layer->getRequiredSteps() > 1;
    });
}

bool LayerStack::anyVisible() const {
    return std::any_of(m_layers.begin(), m_layers.end(), [](const boost::shared_ptr<Layer>& layer) {
        return !layer->isChild() && layer->visible();
    });
}

std::string LayerStack::nothingToDraw() const {
    if (anyVisible()) return std::string();
    return translate(m_layers.empty() ? "the stack has no effects, so there is no picture to save"
                                      : "every effect is hidden, so there is no picture to save");
}

bool LayerStack::canModifyViewPosition() const {
    return std::any_of(m_layers.begin(), m_layers.end(), [](const boost::shared_ptr<Layer>& layer) {
        return !layer->isChild() && layer->visible() &&
               (layer->getType() == kSceneImageType || layer->getType() == kSceneTransitionType);
    });
}

bool LayerStack::hasStyleLayers() const {
    return std::any_of(m_layers.begin(), m_layers.end(),
                       [](const boost::shared_ptr<Layer>& layer) { return layer->getType() == kStyleType; });
}

bool LayerStack::hasUmbrant() const {
    return std::any_of(m_layers.begin(), m_layers.end(), [](const boost::shared_ptr<Layer>& layer) {
        return layer->getType() == kUmbrantType;
    });
}

void LayerStack::save(std::ostream& stream) const {
    io::writeInt32(stream, kStreamVersion);
    kt::parameter_map_t globals(m_globalParameters);
    Layer::convertParametersToSave(globals);
    iface::write(stream, globals);
    io::writeInt32(stream, int(m_layers.size()));
    // load refuses a child that does not stand behind its parent, so the order repositionChildren
    // keeps is part of the format.
    for (const auto& layer : m_layers) {
        io::writeInt32(stream, layer->getId());
        io::writeInt32(stream, layer->getType());
        layer->save(stream);
        io::writeInt32(stream, int(layer->m_children.size()));
        for (const auto& child : layer->m_children)
            io::writeInt32(stream, child->getId());
    }
}

bool LayerStack::load(std::istream& stream) {
    m_loadError.clear();
    m_loadRefusedAsNewer = false;
    // What is read goes into locals, so a failed check or a read that throws leaves the layers and
    // the global parameters untouched.
    try {
        const int version = io::readInt32(stream, "project version");
        // A number far past any version this format will reach is some other kind of file, not a newer one.
        m_loadRefusedAsNewer = version > kStreamVersion && version < 1000;
        if (m_loadRefusedAsNewer)
            damaged("the project was written by a newer version (" + std::to_string(version) + ")");
        if (version < 0) damaged("negative project version " + std::to_string(version));

        kt::parameter_map_t globals(m_globalParameters);
        // A version 0 stream goes straight on to the layer count, and the copy made above is later
        // swapped in unchanged.
        if (version == kStreamVersion) {
            Layer::readStoredParameters(stream, globals);
        }

        const int count = io::readInt32(stream, "layer count");
        if (count < 0) damaged("negative layer count");
        // Entries are read one by one, so a count larger than the data fails at the first missing entry
        // instead of reserving memory for it.
        std::vector<boost::shared_ptr<Layer>> layers;
        std::map<int, boost::shared_ptr<Layer>> byId;
        std::vector<std::vector<int>> childIds;
        for (int i = 0; i < count; ++i) {
            const int id = io::readInt32(stream, "layer id");
            const int type = io::readInt32(stream, "layer type");
            if (byId.count(id)) damaged("layer id " + std::to_string(id) + " appears twice");
            boost::shared_ptr<Layer> layer = createLayer(type, id);
            if (!layer) damaged("unknown layer type " + std::to_string(type));
            layer->load(stream);
            // The record may set the id and type anew, and byId is keyed by the id read before it,
            // so the two have to agree.
            if (layer->getId() != id || layer->getType() != type)
                damaged("the record of layer " + std::to_string(id) + " names another layer");
            const int children = io::readInt32(stream, "child count");
            if (children < 0) damaged("negative child count");
            std::vector<int> ids;
            for (int c = 0; c < children; ++c)
                ids.push_back(io::readInt32(stream, "child id"));
            layers.push_back(layer);
            byId[id] = layer;
            childIds.push_back(std::move(ids));
        }

        // The stream ends with its last layer; anything after it is a stream cut into or overwritten.
        if (stream.peek() != std::char_traits<char>::eof())
            damaged("the project has data after its last layer");

        // Links are made after all layers are read, because a child stands behind its parent in
        // the stream and does not exist yet when the parent's child ids are read.
        std::map<int, size_t> positions;
        for (size_t i = 0; i < layers.size(); ++i)
            positions[layers[i]->getId()] = i;
        std::set<int> attached;
        for (size_t i = 0; i < layers.size(); ++i) {
            for (int id : childIds[i]) {
                const auto found = positions.find(id);
                if (found == positions.end()) damaged("child id " + std::to_string(id) + " names no layer");
                // A child follows its parent; anything else is a cycle or a damaged order.
                if (found->second <= i) damaged("layer " + std::to_string(id) + " is attached in a cycle");
                if (!attached.insert(id).second)
                    damaged("layer " + std::to_string(id) + " is attached twice");
                // A child with children of its own is refused as well: the hierarchy is one level
                // deep, and repositionChildren would lose anything below that.
                if (!layers[i]->canHaveChildren() || !childIds[found->second].empty())
                    damaged("layer " + std::to_string(layers[i]->getId()) + " cannot have children");
                layers[i]->addChild(layers[found->second]);
            }
        }

        // The first change to the stack's layers. The old ones drop their caches while still
        // listed; after the swaps the locals hold them and release them on return.
        clearCache();
        m_globalParameters.swap(globals);
        m_layers.swap(layers);
        m_layersById.swap(byId);
        m_dirty = true;
        return true;
    } catch (const std::exception& e) {
        m_loadError = e.what();
        return false;
    }
}

} // namespace limnex
