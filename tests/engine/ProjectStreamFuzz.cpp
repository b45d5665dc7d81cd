// Loads arbitrary bytes as a project stream. A load that fails must leave the stack as it was; one that
// succeeds must save bytes that load again and save to the same bytes.
#include "TestLayers.h"

#include "engine/LayerStack.h"

#include <cstdlib>
#include <sstream>

namespace {
std::string save(const limnex::LayerStack& stack) {
    std::ostringstream out;
    stack.save(out);
    return out.str();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    static const bool registered = (testlayers::registerTestLayers(), true);
    (void)registered;
    limnex::LayerStack stack;
    stack.appendLayer(testlayers::kImage, 0);
    stack.appendLayer(testlayers::kMask, 1);
    const std::string before = save(stack);

    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (!stack.load(in)) {
        if (save(stack) != before || stack.getLoadError().empty()) std::abort();
        return 0;
    }
    const std::string first = save(stack);
    limnex::LayerStack again;
    std::istringstream reread(first);
    if (!again.load(reread) || save(again) != first) std::abort();
    return 0;
}
