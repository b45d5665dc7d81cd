/*
 * Keeps count of the modal dialogs and choosers now open, and turns the host's windows off while a
 * dialog runs. The toolkit calls Enter and Exit of the one registered hook around each dialog, and
 * they add to and take from m_open. Choosers never pass the hook; they sit in a list of their own,
 * which works without install, and open() adds the two sizes.
 */
#include "widgets/ModalDialogs.h"

#include <wx/dialog.h>
#include <wx/modalhook.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace OrvaneWidgets {

namespace {

class CountingHook : public wxModalDialogHook {
public:
    ModalDialogs::HostWindowControl m_control;
    // Each open dialog with the number of times it entered: a native file dialog passes the hook once for
    // itself and once for the dialog it is, and it is still one dialog.
    std::vector<std::pair<wxDialog*, int>> m_open;

    void hostWindows(bool enable) {
        if (m_control) m_control(enable);
    }

protected:
    int Enter(wxDialog* dialog) override {
        auto entry = find(dialog);
        if (entry != m_open.end()) {
            ++entry->second;
            // wxID_NONE lets the dialog go on to be shown; another value would be taken as its
            // answer.
            return wxID_NONE;
        }
        m_open.emplace_back(dialog, 1);
        hostWindows(false);
        return wxID_NONE;
    }

    void Exit(wxDialog* dialog) override {
        auto entry = find(dialog);
        // A dialog that entered before the hook was installed has no entry, so its end does not
        // turn on windows that were not turned off here.
        if (entry == m_open.end() || --entry->second > 0) return;
        m_open.erase(entry);
        hostWindows(true);
    }

private:
    std::vector<std::pair<wxDialog*, int>>::iterator find(wxDialog* dialog) {
        return std::find_if(m_open.begin(), m_open.end(), [&](const auto& e) { return e.first == dialog; });
    }
};

std::vector<const void*>& choosers() {
    static std::vector<const void*> shown;
    return shown;
}

std::unique_ptr<CountingHook>& theHook() {
    static std::unique_ptr<CountingHook> hook;
    return hook;
}

} // namespace

void ModalDialogs::install(HostWindowControl control) {
    std::unique_ptr<CountingHook>& hook = theHook();
    if (!hook) {
        hook.reset(new CountingHook);
        hook->Register();
    }
    hook->m_control = std::move(control);
}

void ModalDialogs::uninstall() {
    std::unique_ptr<CountingHook>& hook = theHook();
    if (!hook) return;
    hook->Unregister();
    // Each open dialog sent one false from Enter, so two nested dialogs need two trues to bring
    // the nested count back.
    for (size_t i = 0; i < hook->m_open.size(); ++i)
        hook->hostWindows(true);
    hook.reset();
}

bool ModalDialogs::installed() {
    return bool(theHook());
}

void ModalDialogs::chooserShown(const void* chooser, bool shown) {
    std::vector<const void*>& list = choosers();
    // Removing first makes a repeated report harmless: a chooser shown twice still counts once.
    list.erase(std::remove(list.begin(), list.end(), chooser), list.end());
    if (shown) list.push_back(chooser);
}

int ModalDialogs::open() {
    return (theHook() ? int(theHook()->m_open.size()) : 0) + int(choosers().size());
}

} // namespace OrvaneWidgets
