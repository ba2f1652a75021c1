#pragma once
// Where a new window goes beside the window it belongs to: plain geometry, so the rule is
// tested without a screen.

#include <QRect>
#include <QSize>

namespace tessaran {

// The frame of a window of frame size `preferred` opened from the window whose frame is `owner`,
// on a screen whose available area is `available`: beside the owner, right of it or else left of
// it, where the whole window fits there; otherwise over it, from its top left, moved in to fit.
// Never larger than the available area.
QRect frameBesideOrOver(const QRect& available, const QRect& owner, const QSize& preferred);

}  // namespace tessaran
