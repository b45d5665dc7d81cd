/*
 * The list is built on the first call, so its labels are translated once and then kept.
 */
#include "render/VideoModes.h"

#include "engine/Translate.h"

namespace limnex {

const std::vector<VideoMode>& videoModes() {
    static const std::vector<VideoMode> modes = {{translate("Video"), 350000},
                                                 {translate("Single images"), 0}};
    return modes;
}

} // namespace limnex
