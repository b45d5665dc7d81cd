#pragma once

#include <map>
#include <string>

namespace limnex {

// What the user interface says about a layer type: its family, title and description, translated when
// registered. Constructing an entry registers a copy of it under its type id.
class LayerInfo {
public:
    enum Category { CategoryNone = 0, CategoryFilter = 1, CategoryImage = 2, CategoryMask = 3 };

    int category = CategoryNone;
    std::string title;
    std::string description;

    LayerInfo() = default;
    LayerInfo(int id, int category, const std::string& title, const std::string& description);

    // Registers the built-in types 0 to 27, translating their texts anew.
    static void init();
    // The entry of id, or an empty entry (category 0, empty texts) when none is registered.
    static const LayerInfo& getLayerInfo(int id);

    static std::map<int, LayerInfo> m_layersInfo;
    static const LayerInfo m_emptyLayerInfo;
};

} // namespace limnex
