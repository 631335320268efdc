#include "framedplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// Qt learns of the frame from a property notice that brings it no event of its own, and the
// notices of a framing may come in any order: the frame is asked for on a timer instead.
constexpr int FramePollMs = 20;
// Without a window manager no frame ever comes; a busy one frames a window within a second or two.
constexpr qint64 FrameWaitMs = 10000;
// How long frame and place must stay as they are before the window is judged to stand somewhere.
constexpr qint64 RestMs = 100;

bool isRealFrame(QMargins frame)
{
    // While the window manager is still reframing the window, Qt may work out a frame from a
    // half-built window tree; such a frame has negative sides and is not the real one.
    return !frame.isNull() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
}

// At a fractional scale a place that went to the window system and back may be a pixel off.
bool near(QPoint a, QPoint b)
{
    const QPoint d = a - b;
    return std::abs(d.x()) <= 1 && std::abs(d.y()) <= 1;
}

// The screen's available area, kept whole in device pixels: at a fractional scale the area, the
// frame and the inside are each rounded on their way to device pixels, and a window that fills the
// area would stick out of it by a pixel.
QRect usableArea(const QScreen *screen)
{
    QRect area = screen->availableGeometry();
    const qreal ratio = screen->devicePixelRatio();
    if (ratio != std::floor(ratio))
        area.adjust(0, 0, -1, -1);
    return area;
}

// Wayland tells no program where the compositor's panels are: a screen's available area there is the
// whole output, and the compositor places each window where it likes, below a panel at the top.
bool workAreaUnknown()
{
    return QGuiApplication::platformName().startsWith(u"wayland");
}

// Whether a window's outer rectangle takes the whole width or height of the area.
bool fillsArea(const QRect &outer, const QRect &area)
{
    return outer.width() >= area.width() || outer.height() >= area.height();
}

} // namespace

FramedPlacement::FramedPlacement(QWidget *window, Rule rule)
    : QObject(window)
    , m_window(window)
    , m_rule(std::move(rule))
{
    m_poll.setInterval(FramePollMs);
    connect(&m_poll, &QTimer::timeout, this, &FramedPlacement::lookForFrame);
}

void FramedPlacement::place()
{
    const QMargins frame = currentFrame();
    apply(frame);
    // A frame known already is the real one: there is nothing to wait for.
    if (isRealFrame(frame)) {
        m_poll.stop();
        return;
    }
    m_shown.start();
    m_seen = QRect();
    m_seenFrame = QMargins();
    m_poll.start();
}

void FramedPlacement::lookForFrame()
{
    if (!m_window->isVisible() || m_shown.hasExpired(FrameWaitMs)) {
        m_poll.stop();
        return;
    }
    const QMargins frame = currentFrame();
    if (!isRealFrame(frame))
        return;
    // Framing passes the window through places of the window manager's own (the corner of a frame
    // not yet moved, for one); it is judged once frame and place have come to rest.
    const QRect now = m_window->geometry();
    if (now != m_seen || frame != m_seenFrame) {
        m_seen = now;
        m_seenFrame = frame;
        m_atRest.start();
        return;
    }
    if (!m_atRest.hasExpired(RestMs))
        return;
    m_poll.stop();
    // Once the person or the window manager has moved, resized or maximised the window, the place
    // is theirs.
    if (standsWherePlaced(now, frame))
        apply(frame);
}

bool FramedPlacement::standsWherePlaced(const QRect &now, QMargins frame) const
{
    // Framing a window that was placed without its frame may make it stick out of the screen; the
    // window manager then shrinks it by up to the frame's size, but leaves its title bar where it is.
    const QSize shrunk = m_target.size() - now.size();
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    if (shrunk.width() < -1 || shrunk.height() < -1 || shrunk.width() > frameSize.width() + 1
        || shrunk.height() > frameSize.height() + 1)
        return false;
    // A window manager that honours the asked place for the frame rather than for the inside
    // shifts the inside by the frame's top-left corner as it frames the window.
    return near(now.topLeft(), m_target.topLeft())
        || near(now.topLeft(), m_target.topLeft() + QPoint(frame.left(), frame.top()));
}

QMargins FramedPlacement::currentFrame() const
{
    const QWindow *handle = m_window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void FramedPlacement::apply(QMargins frame)
{
    const QRect area = usableArea(m_window->screen());
    m_target = m_rule(frame, area);
    m_window->setGeometry(m_target);
    // A window as large as the output would run past its bottom by the height of the panel; maximised,
    // it gets from the compositor what the panels leave free. Restored, it has the size set here.
    if (workAreaUnknown() && fillsArea(m_target.marginsAdded(frame), area))
        m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
}
