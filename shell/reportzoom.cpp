#include "reportzoom.h"

#include <QFontDatabase>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// The sizes the text steps through, in points, as font size lists offer them.
constexpr std::array ZoomPointSizes{6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 32, 36, 48, 72};
// One notch of a mouse wheel, in eighths of a degree.
constexpr int WheelNotch = 120;

int nearestSizeIndex(int pointSize)
{
    const auto *found = std::lower_bound(ZoomPointSizes.begin(), ZoomPointSizes.end(), pointSize);
    return int(std::distance(ZoomPointSizes.begin(), std::min(found, std::prev(ZoomPointSizes.end()))));
}

} // namespace

ReportZoom::ReportZoom(QPlainTextEdit *reportArea, QWidget *window)
    : QObject(reportArea)
    , m_reportArea(reportArea)
    , m_startFont(reportArea->font())
    , m_startIndex(nearestSizeIndex(m_startFont.pointSize()))
    , m_sizeIndex(m_startIndex)
{
    const auto addShortcut = [this, window](const QKeySequence &keys, auto action) {
        connect(new QShortcut(keys, window), &QShortcut::activated, this, action);
    };
    addShortcut(QKeySequence::ZoomIn, [this] { zoomBy(1); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { zoomBy(1); });
    addShortcut(QKeySequence::ZoomOut, [this] { zoomBy(-1); });
    addShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { showSize(m_startIndex); });
    m_reportArea->viewport()->installEventFilter(this);
}

bool ReportZoom::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    auto *wheel = static_cast<QWheelEvent *>(event);
    if (!wheel->modifiers().testFlag(Qt::ControlModifier)) {
        m_wheelRest = 0;
        return QObject::eventFilter(watched, event);
    }
    // Taken whole, so that the report does not scroll as well.
    m_wheelRest += wheel->angleDelta().y();
    const int notches = m_wheelRest / WheelNotch;
    m_wheelRest -= notches * WheelNotch;
    zoomBy(notches);
    wheel->accept();
    return true;
}

void ReportZoom::zoomBy(int steps)
{
    showSize(std::clamp(m_sizeIndex + steps, 0, int(ZoomPointSizes.size()) - 1));
}

void ReportZoom::setFixedWidth(bool fixedWidth)
{
    m_fixedWidth = fixedWidth;
    showSize(m_sizeIndex);
}

void ReportZoom::showSize(int sizeIndex)
{
    m_sizeIndex = sizeIndex;
    QFont font = m_fixedWidth ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : m_startFont;
    // The fixed-width font comes at the system's size, which is not one of the steps.
    if (sizeIndex != m_startIndex || m_fixedWidth)
        font.setPointSize(ZoomPointSizes.at(sizeIndex));
    m_reportArea->setFont(font);
}
