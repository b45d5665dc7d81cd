#pragma once

#include "ui/RenderDialogHost.h"

namespace limnex {

// The render dialogs' questions answered by the host: the active view and model through its Ruby API, the
// user folder of the extension.
class HostRenderDialogHost : public RenderDialogHost {
public:
    bool viewportSize(int& width, int& height) const override;
    std::vector<std::string> sceneNames() const override;
    std::string userFolder() const override;
};

} // namespace limnex
