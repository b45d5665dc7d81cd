#pragma once
// The command event a descriptor control queues to itself when it must act on a later turn of the event
// loop than the notification it is handling (a list applies an edited label only after its end-of-edit
// notification). The parameter panel lets it pass.

#include <wx/event.h>

#include <cstdint>

namespace OrvaneWidgets {

class OrvParamsPanelEvent : public wxCommandEvent {
public:
    enum Command : std::int32_t { VALUE_CHANGED = 1 };

    OrvParamsPanelEvent(Command command, wxEventType type, int id);
    OrvParamsPanelEvent(const OrvParamsPanelEvent& other);
    ~OrvParamsPanelEvent() override;

    wxEvent* Clone() const override;

    Command getCommand() const { return m_command; }

    Command m_command;
    wxString m_text;
};

// Allocated once while the module's static objects are initialised, before any panel exists.
wxDECLARE_EVENT(ORV_PARAMS_PANEL_EVT, OrvParamsPanelEvent);

} // namespace OrvaneWidgets
