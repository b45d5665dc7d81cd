#pragma once

#include <string>
#include <vector>

namespace limnex {

// A row of the render-mode or quality table: the English text, which projects store so that they read
// the same under every language, and the label shown, translated when the tables are filled.
struct ao_setting_t {
    std::string key;
    std::string label;
};

// The render modes and qualities offered for ambient-occlusion renders; a row's index is the number sent
// to the sibling extension.
extern std::vector<ao_setting_t> g_render_modes;
extern std::vector<ao_setting_t> g_qualities;

// Appends the rows of both tables. Start-up calls it once, before any layer exists.
void init_render_settings();

// The row of a stored value: its English text, or, as older projects stored it, its translated label;
// -1 when no row matches.
int findRenderSetting(const std::vector<ao_setting_t>& table, const std::string& value);

} // namespace limnex
