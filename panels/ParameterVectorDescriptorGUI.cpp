/*
 * Shows a list of parameter maps as one nested panel with a single parameter per element, and
 * turns edits in that panel back into the list. createGUI() builds an empty panel, and set() later
 * fills it with one descriptor and one value per element, keyed by the element's index written as
 * text. An edit inside the panel calls changed(), which rebuilds the list from those keys and the
 * previous m_value before passing the change on. m_value therefore has to stay in step with the
 * panel, since it supplies the parts of each element that the panel does not hold.
 */
#include "panels/ParameterVectorDescriptorGUI.h"

#include "panels/ControlsCreator.h"
#include "panels/OrvParamsPanel.h"
#include "params/Equality.h"
#include "widgets/OrvGraphicLayout.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

#include <cstdlib>

namespace OrvaneWidgets {

namespace {

// boost::any_cast matches the stored type exactly, so a value counts as a list only when it holds
// precisely this vector type.
typedef std::vector<boost::any> elements_t;

// Gives null when the element holds something other than a map. The pointer refers into the
// element itself, so it is valid only as long as that element is neither changed nor destroyed.
const kt::parameter_map_t* asMap(const boost::any& element) {
    return boost::any_cast<kt::parameter_map_t>(&element);
}

// The element's name as a wide string; a narrow name is read as UTF-8.
std::wstring elementName(const kt::parameter_map_t& element) {
    // The wide form wins when it can be read; an element without a readable name yields an empty
    // string, which set() takes as having no title of its own.
    std::wstring wide;
    if (kt::get_param("name", element, wide)) return wide;
    std::string narrow;
    if (kt::get_param("name", element, narrow)) return wxString::FromUTF8(narrow).ToStdWstring();
    return std::wstring();
}

} // namespace

ParameterVectorDescriptorGUI::ParameterVectorDescriptorGUI(const kt::parameter_map_t& descriptor,
                                                           change_callback_t changeCallback,
                                                           button_callback_t buttonCallback,
                                                           units_ptr_t units, const wxString& workingFolder)
    : ParamDescriptorGUI(descriptor, changeCallback, buttonCallback, units, -1),
      m_workingFolder(workingFolder) {}

ParameterVectorDescriptorGUI::~ParameterVectorDescriptorGUI() = default;

// A list of the right type passes unchanged, even with no elements. Anything else is replaced by
// the descriptor's "default", or by an empty list when there is none, so afterwards the value
// holds an elements_t in every case.
void ParameterVectorDescriptorGUI::checkValue(boost::any& value) const {
    if (!value.empty() && boost::any_cast<elements_t>(&value)) return;
    elements_t fallback;
    kt::get_param("default", m_descriptor, fallback);
    value = fallback;
}

void ParameterVectorDescriptorGUI::getTopLeftCorner(wxPoint& point) const {
    if (m_subPanel) point = m_subPanel->GetPosition();
}

void ParameterVectorDescriptorGUI::enableInputs(bool enable) {
    if (m_subPanel) m_subPanel->enableInputs(enable);
}

void ParameterVectorDescriptorGUI::createGUI(wxWindow* parent, wxGridBagSizer* sizer,
                                             const ParamDescriptorGUIStyle& style, int row, int column,
                                             bool) {
    const theme_ptr_t theme = getTheme();
    wxSize size;
    getSize(m_descriptor, "size", size, theme);
    ParamDescriptorGUIStyle copy = style;
    bool flag = false;
    // The style handed in is overridden only where the descriptor has the key; an absent key
    // leaves the inherited centring alone.
    if (kt::get_param("center_horizontal", m_descriptor, flag)) copy.m_centerHorizontal = flag;
    if (kt::get_param("center_vertical", m_descriptor, flag)) copy.m_centerVertical = flag;
    // The callback captures this control, so the control must live as long as the panel can still
    // report edits.
    m_subPanel =
        createNestedPanel(parent, size, copy, m_buttonCallback, dynamic_cast<OrvParamsPanel*>(parent),
                          m_workingFolder, m_units, [this] { changed(); });
    m_subPanel->SetBackgroundColour(parent->GetBackgroundColour());
    // The panel starts without parameters because the elements are known only when set() delivers
    // a list.
    m_subPanel->setDescriptors(std::vector<kt::parameter_map_t>(), kt::parameter_map_t());
    std::string mapStyle;
    kt::get_param("parameter_map_style", m_descriptor, mapStyle);
    wxBoxSizer* box = nullptr;
    if (mapStyle == "static_box") {
        std::wstring name;
        kt::get_param("name", m_descriptor, name);
        auto* staticBox = new wxStaticBoxSizer(wxVERTICAL, parent, wxString(name));
        if (theme) theme->initControl(staticBox->GetStaticBox());
        box = staticBox;
    } else {
        box = new wxBoxSizer(wxVERTICAL);
    }
    // Without a creator to ask, the panel takes one row and four columns.
    const wxGBSpan span = m_creator ? m_creator->getMaxSpan() : wxGBSpan(1, 4);
    addToGrid(sizer, box, row, column, span,
              copy.m_centerHorizontal ? (wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL)
                                      : (wxEXPAND | wxALL),
              style.m_border);
    box->Add(m_subPanel, 0, consistentFlags(box, wxALIGN_CENTER_HORIZONTAL | wxALIGN_CENTER_VERTICAL | wxALL),
             style.m_border);
    m_usedRows = span.GetRowspan();
    m_usedCols = span.GetColspan();
}

void ParameterVectorDescriptorGUI::set(const boost::any& value) {
    boost::any copy = value;
    checkValue(copy);
    // With no panel to fill, the completed value is only stored.
    if (!m_subPanel) {
        m_value = copy;
        return;
    }
    // The reference cast would throw on another type; checkValue() above has made sure that copy
    // holds a list.
    const elements_t& fresh = boost::any_cast<const elements_t&>(copy);
    const elements_t* old = boost::any_cast<elements_t>(&m_value);
    kt::parameter_map_t element;
    kt::get_param("parameter_map", m_descriptor, element);
    // A list of the same length is compared element by element first, so that setting an equal
    // list does not rebuild the panel's controls.
    if (old && old->size() == fresh.size()) {
        bool same = true;
        // Stands in for an element that is not a map, so both sides can be searched without null
        // checks.
        static const kt::parameter_map_t none;
        for (size_t i = 0; i < fresh.size() && same; ++i) {
            const kt::parameter_map_t* a = asMap((*old)[i]);
            const kt::parameter_map_t* b = asMap(fresh[i]);
            const kt::parameter_map_t& ma = a ? *a : none;
            const kt::parameter_map_t& mb = b ? *b : none;
            const std::wstring* na = nullptr;
            const std::wstring* nb = nullptr;
            const bool hasA = kt::get_param("name", ma, na), hasB = kt::get_param("name", mb, nb);
            if (hasA != hasB || (hasA && *na != *nb)) same = false;
            auto va = ma.find("value"), vb = mb.find("value");
            if (same && va != ma.end() && vb != mb.end() && !kt::equal(va->second, vb->second, element))
                same = false;
        }
        if (same) return;
    }
    std::vector<kt::parameter_map_t> descriptors;
    kt::parameter_map_t parameters;
    for (size_t i = 0; i < fresh.size(); ++i) {
        // Each element starts from a copy of the common element descriptor and differs from it
        // only in bind and title. The third element gets the bind "2", the key under which its
        // value is stored and which changed() later reads back.
        kt::parameter_map_t d = element;
        const std::string key = std::to_string(i);
        d["bind"] = key;
        if (const kt::parameter_map_t* map = asMap(fresh[i])) {
            std::wstring title;
            kt::get_param("name", d, title);
            const std::wstring name = elementName(*map);
            // A descriptor named "Layer" and an element named "Top" give "Layer - Top"; if only
            // one of the two has a name, that name stands alone.
            if (!name.empty()) title = title.empty() ? name : title + L" - " + name;
            d["name"] = title;
            auto v = map->find("value");
            if (v != map->end()) parameters[key] = v->second;
        }
        descriptors.push_back(d);
    }
    m_subPanel->setDescriptors(descriptors, parameters);
    m_value = copy;
}

void ParameterVectorDescriptorGUI::changed() {
    if (m_subPanel) {
        const kt::parameter_map_t& parameters = m_subPanel->getParameters(false);
        const elements_t* old = boost::any_cast<elements_t>(&m_value);
        elements_t elements(parameters.size());
        for (const auto& entry : parameters) {
            char* end = nullptr;
            // The index is read from the key and not from the position in the map, because text
            // keys sort as text: "10" comes before "2".
            const long index = std::strtol(entry.first.c_str(), &end, 10);
            // A key has to be a whole non-negative decimal number: "3" is taken, while "3a" stops
            // the conversion at the letter and is skipped.
            if (entry.first.empty() || *end || index < 0 || index >= long(elements.size())) continue;
            // Each element goes back as the map it came in: its name kept, its value replaced.
            kt::parameter_map_t element;
            if (old && size_t(index) < old->size())
                if (const kt::parameter_map_t* before = asMap((*old)[size_t(index)])) element = *before;
            element["value"] = entry.second;
            elements[size_t(index)] = element;
        }
        // Only the elements the panel holds: an index the panel has no value for is dropped.
        elements_t kept;
        for (const boost::any& e : elements)
            if (!e.empty()) kept.push_back(e);
        // m_value is renewed before the base class's changed() runs, so whoever reads it from
        // there on gets the edited list.
        m_value = kept;
    }
    ParamDescriptorGUI::changed();
}

} // namespace OrvaneWidgets
