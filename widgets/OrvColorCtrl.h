#pragma once
// The pop-up colour picker: a small floating window holding one colour panel with eight common colours and
// the history of picked colours that every colour control shares. It hides itself when it loses
// activation (a click anywhere outside it).
#include "params/MathTypes.h"

#include <boost/shared_ptr.hpp>

#include <wx/frame.h>

#include <list>

namespace OrvaneWidgets {

class OrvColorPanel;
class OrvGraphicLayout;

class OrvColorCtrl : public wxFrame {
public:
    OrvColorCtrl(wxWindow* parent, boost::shared_ptr<OrvGraphicLayout> theme, bool continuous);
    ~OrvColorCtrl() override;

    void setRGB(const kt::math::vec3<float>& rgb);
    const kt::math::vec3<float>& getRGB() const;
    void setGraphicLayout(const wxColour& text, const wxColour& label, const wxColour& field,
                          const wxColour& secondSlider, const wxColour& firstSlider);
    bool SetBackgroundColour(const wxColour& colour) override;
    bool Show(bool show = true) override;
    OrvColorPanel* getPanel() const { return m_panel; }

    static wxWindow* getTopLevelParent(wxWindow* window);

    // Oldest first, at most 9; shared by every colour control.
    static std::list<kt::math::vec3<float>> m_history;

private:
    void OnActivate(wxActivateEvent& event);

    OrvColorPanel* m_panel;
};

} // namespace OrvaneWidgets
