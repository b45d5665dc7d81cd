#pragma once

#include <string>
#include <vector>

namespace limnex {

// What the render dialogs read of the host: the active view's size, the active model's scene names and
// the extension's user folder. The product answers through the host's Ruby API; tests answer directly.
class RenderDialogHost {
public:
    virtual ~RenderDialogHost() = default;
    // False when there is no active view.
    virtual bool viewportSize(int& width, int& height) const = 0;
    // UTF-8, in the order of the model's scene list.
    virtual std::vector<std::string> sceneNames() const = 0;
    virtual std::string userFolder() const = 0;
};

} // namespace limnex
