#pragma once

#include "platform/quartzcore/CGGeometry.h"

class UIView;

/// Masks `self`'s layer with a new shape over its current bounds that rounds only `corners`
/// (`UIRectCorner` bits) by `radius` both ways, replacing any earlier mask. A later size change
/// needs another call.
void roundCorners(UIView& self, unsigned corners, CGFloat radius);
