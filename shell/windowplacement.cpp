#include "windowplacement.h"

#include <algorithm>

QRect placedGeometry(QSize outerSize, QMargins frame, const QRect &available, QSize minimumInside)
{
    const QSize inside = outerSize.boundedTo(available.size()).shrunkBy(frame).expandedTo(minimumInside);
    QRect outer(QPoint(), inside.grownBy(frame));
    outer.moveCenter(available.center());
    // Right and bottom first, so that where both edges cannot fit, the top-left one wins.
    outer.moveRight(std::min(outer.right(), available.right()));
    outer.moveBottom(std::min(outer.bottom(), available.bottom()));
    outer.moveLeft(std::max(outer.left(), available.left()));
    outer.moveTop(std::max(outer.top(), available.top()));
    return outer.marginsRemoved(frame);
}
