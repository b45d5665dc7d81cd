/*
 * Fills the two tables with English keys and their translated labels, and maps a stored text back
 * to its row number.
 */
#include "layers/sources/ao_render_settings.h"

#include "engine/Translate.h"

namespace limnex {

std::vector<ao_setting_t> g_render_modes;
std::vector<ao_setting_t> g_qualities;

void init_render_settings() {
    for (const char* mode : {"Black and White", "Colored"})
        g_render_modes.push_back({mode, translate(mode)});
    for (const char* quality : {"Very Low (4 spp)", "Low (16 spp)", "Medium (64 spp)", "High (256 spp)",
                                "Very High (1024 spp)", "Custom"})
        g_qualities.push_back({quality, translate(quality)});
}

int findRenderSetting(const std::vector<ao_setting_t>& table, const std::string& value) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].key == value) return int(i);
    // Labels are tried only after every key has failed, so a translated label that equals another
    // row's key cannot win over it.
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].label == value) return int(i);
    return -1;
}

} // namespace limnex
