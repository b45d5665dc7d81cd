/*
 * Stands in for two functions of win: their calls leave traces in testui's globals, which a test
 * reads and clears with reset().
 */
#include "TestUserInterface.h"

#include "platform/windows/UserInterface.h"

namespace testui {

int yields = 0;
std::function<void()> duringYield;
void* instance = nullptr;

void reset() {
    yields = 0;
    duringYield = nullptr;
    instance = nullptr;
}

} // namespace testui

namespace win {

void yieldUserInterface() {
    ++testui::yields;
    // Calling an empty std::function throws, hence the check.
    if (testui::duringYield) testui::duringYield();
}

void setUserInterfaceInstance(void* instance) {
    testui::instance = instance;
}

} // namespace win
