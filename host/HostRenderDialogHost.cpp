/*
 * Asks the host anew on every call and keeps no state, so the dialogs get the current view size
 * and scenes.
 */
#include "host/HostRenderDialogHost.h"

#include "host/RubyCall.h"
#include "host/RubyHelpers.h"
#include "host/SketchUpExtension.h"

namespace limnex {

bool HostRenderDialogHost::viewportSize(int& width, int& height) const {
    VALUE view = getActiveView();
    // Both sizes go through locals, so a failed read leaves the caller's values untouched.
    long long w = 0, h = 0;
    if (NIL_P(view) || !rbx::toInt(rbx::call(view, "vpwidth"), w) ||
        !rbx::toInt(rbx::call(view, "vpheight"), h))
        return false;
    width = int(w);
    height = int(h);
    return true;
}

std::vector<std::string> HostRenderDialogHost::sceneNames() const {
    return getPageNames();
}

std::string HostRenderDialogHost::userFolder() const {
    return theExtension() ? theExtension()->m_userFolder.string() : std::string();
}

} // namespace limnex
