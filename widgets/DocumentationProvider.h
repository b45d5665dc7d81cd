#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

class wxAuiToolBar;
class wxAuiToolBarItem;
class wxControl;
class wxWindow;

namespace kt {
namespace wx {

// The process-wide point through which windows get controls that open the documentation of a topic.
// The application installs how such controls are made and how a topic is opened; the handlers wired here
// go through the provider, so a later change of the open callback reaches controls made earlier.
class DocumentationProvider {
public:
    typedef boost::function<wxAuiToolBarItem*(wxAuiToolBar*)> item_callback_t;
    typedef boost::function<wxControl*(wxWindow*)> widget_callback_t;
    typedef boost::function<void(const std::string&)> open_callback_t;

    static boost::shared_ptr<DocumentationProvider> instance();

    // Empty functions uninstall.
    void setCallbacks(item_callback_t itemCallback, widget_callback_t widgetCallback,
                      open_callback_t openCallback);

    // A control whose button clicks open `key`; null without a widget callback.
    wxControl* createWidget(wxWindow* parent, const std::string& key) const;
    // A toolbar item whose clicks open `key`. Without an item callback this raises boost::bad_function_call.
    wxAuiToolBarItem* addAuiToolBarItem(wxAuiToolBar* toolbar, const std::string& key) const;
    // Calls the open callback, when one is installed.
    void openDocumentation(const std::string& key) const;

private:
    DocumentationProvider() = default;

    item_callback_t m_itemCallback;
    widget_callback_t m_widgetCallback;
    open_callback_t m_openCallback;

    static boost::shared_ptr<DocumentationProvider> m_pInstance;
};

} // namespace wx
} // namespace kt
