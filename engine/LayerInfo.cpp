/*
 * Keeps a process-wide table from layer type ids to translated interface texts. Constructing an
 * entry with an id is what fills the table, so init() simply builds one short-lived object per
 * type and lets the constructor store it. Lookups read the same table and give the empty entry for
 * an id that is not there, which is also what they find before init() has run.
 */
#include "engine/LayerInfo.h"

#include "engine/Translate.h"

namespace limnex {

std::map<int, LayerInfo> LayerInfo::m_layersInfo;
// Built with the default constructor, which leaves the map alone, so this entry never shows up as
// a registered type.
const LayerInfo LayerInfo::m_emptyLayerInfo;

LayerInfo::LayerInfo(int id, int category_, const std::string& title_, const std::string& description_)
    : category(category_), title(title_), description(description_) {
    // Runs after the initialisers, so the copy is complete; an id already present is overwritten,
    // which lets a repeated init() replace the texts.
    m_layersInfo[id] = *this;
}

// The reference points into the map: it stays valid across another init(), but its texts then
// change.
const LayerInfo& LayerInfo::getLayerInfo(int id) {
    const auto found = m_layersInfo.find(id);
    return found == m_layersInfo.end() ? m_emptyLayerInfo : found->second;
}

void LayerInfo::init() {
    // Holds the untranslated texts; LayerProcessor compares layer types with 14 and 20 by number,
    // so ids must stay put.
    static const struct {
        int id;
        int category;
        const char* title;
        const char* description;
    } kTypes[] = {
        {1, CategoryFilter, "Hue, saturation, value", "Apply HSV filter"},
        {2, CategoryFilter, "Brightness, contrast", "Adjust brightness and contrast"},
        {3, CategoryFilter, "Gamma, exposure", "Adjust gamma correction and\nexposure"},
        {4, CategoryFilter, "Depth of field", "Apply depth of field effect"},
        {5, CategoryFilter, "Blur", "Apply blur effect"},
        {6, CategoryFilter, "Radial blur", "Apply radial blur effect"},
        {7, CategoryFilter, "Bloom", "Apply bloom effect"},
        {8, CategoryFilter, "Vignette", "Apply vignette effect"},
        {9, CategoryFilter, "Artistic paint", "Apply an artistic paint effect"},
        {10, CategoryFilter, "Fog", "Apply fog effect"},
        {11, CategoryImage, "Image from file", "Load image from file and\nblend it"},
        {12, CategoryImage, "Image from scene", "Get the image from a scene and\nblend it"},
        {13, CategoryImage, "Image from scene transition",
         "Generate a transition between scenes and\nblend it"},
        {14, CategoryImage, "Style", "Apply a style to current scene and blend it"},
        {15, CategoryImage, "Color", "Generate a constant color image and blend it"},
        {16, CategoryMask, "Radial mask", "Generate a radial mask and apply to image"},
        {17, CategoryMask, "Linear mask", "Generate a linear mask and apply to image"},
        {18, CategoryMask, "Image mask", "Generate a mask from an image and\napply to image"},
        {19, CategoryMask, "Depth mask", "Generate a depth mask and apply to image"},
        {20, CategoryImage, "Umbrant", "Generate an image with\nUmbrant plugin"},
        {21, CategoryFilter, "Color temperature, tint", "Adjust color temperature and\ntint"},
        {22, CategoryImage, "Gradient image", "Generate gradient image"},
        {23, CategoryMask, "Gradient mask", "Generate gradient mask"},
        {24, CategoryFilter, "Invert", "Apply invert filter"},
        {25, CategoryFilter, "Sketch", "Apply sketch filter"},
        {26, CategoryFilter, "Color", "Fill an image with constant color"},
        {27, CategoryFilter, "Sharpen", "Apply sharpen effect"},
    };
    LayerInfo none(0, CategoryNone, "None", "None");
    // Each entry dies at once and only its map copy remains: id 16 yields category 3.
    for (const auto& t : kTypes)
        LayerInfo entry(t.id, t.category, translate(t.title), translate(t.description));
}

} // namespace limnex
