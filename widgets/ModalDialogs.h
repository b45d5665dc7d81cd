#pragma once

#include <functional>

namespace OrvaneWidgets {

// The one place that knows whether a modal dialog of the extension is open, whoever shows it: every
// ShowModal passes the toolkit's dialog hook, the native file, folder and colour dialogs and the message
// boxes included, so no call site has to remember a wrapper. Around each dialog it turns the host's windows
// off (false as the dialog opens, true as it ends); the control counts nested calls.
class ModalDialogs {
public:
    using HostWindowControl = std::function<void(bool enable)>;

    // Registers the hook once, with the control of the host's windows (empty: none). Installed before any
    // other hook: the toolkit asks the newest hook first, so a dialog that a later hook answers without
    // showing it is never counted. A second call only replaces the control.
    static void install(HostWindowControl control);
    // Unregisters the hook; the host's windows of dialogs still open are turned on again.
    static void uninstall();
    static bool installed();
    // A chooser that stands for a dialog without a modal loop of its own (the colour pop-up): while it is
    // shown it counts as an open dialog, though the host's windows stay on (it closes on a click elsewhere).
    static void chooserShown(const void* chooser, bool shown);
    // The modal dialogs and choosers on the screen now; a dialog inside another's loop counts as well.
    static int open();
};

} // namespace OrvaneWidgets
