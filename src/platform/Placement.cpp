/*
 * Settles a window's size and top edge first, then tries its left edge right of the owner, left of
 * it and finally over it.
 */
#include "platform/Placement.h"

#include <algorithm>

namespace tessaran {

QRect frameBesideOrOver(const QRect& available, const QRect& owner, const QSize& preferred) {
    const QSize size = preferred.boundedTo(available.size());
    // Since the size is already bounded, this is not above the available top, as std::clamp
    // requires of its limits.
    const int lowestTop = available.top() + available.height() - size.height();
    const int top = std::clamp(owner.top(), available.top(), lowestTop);
    const int right = owner.left() + owner.width();  // the first column right of the owner
    if (right + size.width() <= available.left() + available.width()) {
        return {QPoint(right, top), size};
    }
    if (owner.left() - size.width() >= available.left()) {
        return {QPoint(owner.left() - size.width(), top), size};
    }
    const int farthestLeft = available.left() + available.width() - size.width();
    return {QPoint(std::clamp(owner.left(), available.left(), farthestLeft), top), size};
}

}  // namespace tessaran
