/*
 * Keeps one constructor slot per layer type and creates layers through it; registration, lookup
 * and creation share one range check, so an id such as 0 or 28 never reaches the array.
 */
#include "engine/LayerFactory.h"

#include "engine/Layer.h"

#include <array>

namespace limnex {

namespace {
std::array<LayerConstructor, kLastLayerType + 1>& table() {
    // Built on first use, so registration during static initialisation finds a ready array.
    static std::array<LayerConstructor, kLastLayerType + 1> constructors;
    return constructors;
}

bool inRange(int type) {
    return type >= kFirstLayerType && type <= kLastLayerType;
}
} // namespace

bool registerLayerType(int type, LayerConstructor constructor) {
    if (!inRange(type)) return false;
    table()[size_t(type)] = std::move(constructor);
    return true;
}

bool isLayerTypeRegistered(int type) {
    return inRange(type) && bool(table()[size_t(type)]);
}

boost::shared_ptr<Layer> createRegisteredLayer(int type, int id) {
    if (!isLayerTypeRegistered(type)) return boost::shared_ptr<Layer>();
    return table()[size_t(type)](id);
}

} // namespace limnex
