#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// Where a window goes, as the geometry of its inside (what QWidget::setGeometry takes): its outer
// size, frame included, is outerSize but no larger than the available area, and the whole outer
// rectangle is centred on that area. A window that cannot be smaller than minimumInside may then
// stick out; it is kept on the area with its top-left corner (the title bar) first.
QRect placedGeometry(QSize outerSize, QMargins frame, const QRect &available, QSize minimumInside = QSize(0, 0));
