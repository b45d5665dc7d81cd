/*
 * Holds one lookup function for the whole process; findAORenderer forwards to it, or returns null
 * before installation.
 */
#include "engine/AORender.h"

namespace limnex {

namespace {
AORendererLookup g_lookup = nullptr;
}

AORenderLayer::~AORenderLayer() = default;

void setAORendererLookup(AORendererLookup lookup) {
    g_lookup = lookup;
}

AORenderLayer* findAORenderer(int rendererId) {
    return g_lookup ? g_lookup(rendererId) : nullptr;
}

} // namespace limnex
