/*
 * Gives the event its type and its copying: Clone runs the copy constructor, so wxPostEvent queues
 * a separate heap copy.
 */
#include "panels/OrvParamsPanelEvent.h"

namespace OrvaneWidgets {

wxDEFINE_EVENT(ORV_PARAMS_PANEL_EVT, OrvParamsPanelEvent);

OrvParamsPanelEvent::OrvParamsPanelEvent(Command command, wxEventType type, int id)
    : wxCommandEvent(type, id), m_command(command) {}

// A new field must be copied here too, or clones lose it.
OrvParamsPanelEvent::OrvParamsPanelEvent(const OrvParamsPanelEvent& other)
    : wxCommandEvent(other), m_command(other.m_command), m_text(other.m_text) {}

OrvParamsPanelEvent::~OrvParamsPanelEvent() = default;

wxEvent* OrvParamsPanelEvent::Clone() const {
    return new OrvParamsPanelEvent(*this);
}

} // namespace OrvaneWidgets
