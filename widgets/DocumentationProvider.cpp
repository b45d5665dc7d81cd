/*
 * Hands out controls that open a documentation topic, using callbacks held by one shared provider.
 * createWidget and addAuiToolBarItem let a callback build the control, then bind a handler that
 * ends in openDocumentation.
 */
#include "widgets/DocumentationProvider.h"

#include <wx/aui/auibar.h>
#include <wx/control.h>

namespace kt {
namespace wx {

boost::shared_ptr<DocumentationProvider> DocumentationProvider::m_pInstance;

// Created on first use and kept for the rest of the run by the static pointer.
boost::shared_ptr<DocumentationProvider> DocumentationProvider::instance() {
    if (!m_pInstance) m_pInstance.reset(new DocumentationProvider());
    return m_pInstance;
}

void DocumentationProvider::setCallbacks(item_callback_t itemCallback, widget_callback_t widgetCallback,
                                         open_callback_t openCallback) {
    m_itemCallback = std::move(itemCallback);
    m_widgetCallback = std::move(widgetCallback);
    m_openCallback = std::move(openCallback);
}

wxControl* DocumentationProvider::createWidget(wxWindow* parent, const std::string& key) const {
    if (!m_widgetCallback) return nullptr;
    wxControl* control = m_widgetCallback(parent);
    // The key is captured by value, since the caller's string may be gone by the time of a click.
    if (control)
        control->Bind(wxEVT_BUTTON,
                      [key](wxCommandEvent&) { DocumentationProvider::instance()->openDocumentation(key); });
    return control;
}

wxAuiToolBarItem* DocumentationProvider::addAuiToolBarItem(wxAuiToolBar* toolbar,
                                                           const std::string& key) const {
    wxAuiToolBarItem* item = m_itemCallback(toolbar);
    // Menu events arrive at the toolbar, so the binding is narrowed to this item's id.
    if (item)
        toolbar->Bind(
            wxEVT_MENU, [key](wxCommandEvent&) { DocumentationProvider::instance()->openDocumentation(key); },
            item->GetId());
    return item;
}

void DocumentationProvider::openDocumentation(const std::string& key) const {
    if (m_openCallback) m_openCallback(key);
}

} // namespace wx
} // namespace kt
