#pragma once

#include "engine/BlendMode.h"

#include <string>

namespace limnex {

class Image;

// Blends top onto base in place by mode and opacity: the plain form for a top without alpha, the
// alpha-weighted form for a four-channel top, then the merge of both alphas when both images have one.
// False, with a message and no pixel changed, when an image has no pixels or the sizes differ.
bool compositeImage(Image& base, const Image& top, BlendMode mode, float opacity, std::string& error);

} // namespace limnex
