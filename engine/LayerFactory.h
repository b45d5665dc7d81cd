#pragma once

#include <boost/shared_ptr.hpp>

#include <functional>

namespace limnex {

class Layer;

// Creates a layer of one type with the given id, its parameters at their defaults.
typedef std::function<boost::shared_ptr<Layer>(int id)> LayerConstructor;

constexpr int kFirstLayerType = 1;
constexpr int kLastLayerType = 27;

// The table through which the stack creates layers by type id. Each layer family registers its types at
// start-up, so the engine does not depend on the families. False for a type outside 1..27; registering a
// type again replaces its constructor, an empty constructor removes it.
bool registerLayerType(int type, LayerConstructor constructor);
bool isLayerTypeRegistered(int type);
// A new layer, or null when no constructor is registered for type.
boost::shared_ptr<Layer> createRegisteredLayer(int type, int id);

} // namespace limnex
