/*
 * Holds the one process-wide bridge; installing another releases this hold on the old one, so a
 * fetched raw pointer should not be kept.
 */
#include "layers/sources/UmbrantBridge.h"

namespace limnex {

namespace {
boost::shared_ptr<UmbrantBridge>& installed() {
    static boost::shared_ptr<UmbrantBridge> bridge;
    return bridge;
}
} // namespace

UmbrantBridge::~UmbrantBridge() = default;

void setUmbrantBridge(boost::shared_ptr<UmbrantBridge> bridge) {
    installed() = bridge;
}

UmbrantBridge* umbrantBridge() {
    return installed().get();
}

} // namespace limnex
