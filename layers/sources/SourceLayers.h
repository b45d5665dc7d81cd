#pragma once

namespace limnex {

// Registers the constructors of the image-source layers with the engine's layer-type table, so that a
// stack can create them by type id. Safe to call more than once.
void registerSourceLayers();

} // namespace limnex
