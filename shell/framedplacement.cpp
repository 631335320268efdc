#include "framedplacement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

// How long the window manager must leave the window alone before its place is checked: it sends
// the notices of one framing within a few milliseconds, also on a busy machine.
constexpr int SettleMs = 500;
// Enough for a window manager that applies its own first placement after ours; one that will not
// have the window where it was asked to go is not fought for long.
constexpr int MaxCorrections = 4;

} // namespace

FramedPlacement::FramedPlacement(QWidget *window, Rule rule)
    : QObject(window)
    , m_window(window)
    , m_rule(std::move(rule))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &FramedPlacement::checkSettled);
}

void FramedPlacement::place()
{
    apply(currentFrame());
    QWindow *handle = m_window->windowHandle();
    // A frame known already is the real one: there is nothing to wait for.
    if (!handle || m_watching || !m_frame.isNull())
        return;
    m_watching = true;
    m_corrections = 0;
    handle->installEventFilter(this);
}

bool FramedPlacement::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Expose && type != QEvent::Move && type != QEvent::Resize)
        return QObject::eventFilter(watched, event);
    // The window manager frames the window once it is mapped, and Qt learns the frame from a
    // configure notice after that, on a busy machine even after the window was first exposed.
    // Without a window manager no frame comes, and watching costs nothing.
    const QMargins frame = currentFrame();
    // While the window manager is still reframing the window, Qt may work out a frame from a
    // half-built window tree; such a frame has negative sides and is not the real one.
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0 || frame.isNull())
        return QObject::eventFilter(watched, event);
    if (frame != m_frame)
        apply(frame);
    m_settle.start();
    return QObject::eventFilter(watched, event);
}

// A window manager that is still framing the window may apply its own first placement after ours,
// so once it has gone quiet the window is placed again where it does not stand as asked. From then
// on, moves and resizes are the person's own.
void FramedPlacement::checkSettled()
{
    if (m_window->geometry() != m_target && m_corrections < MaxCorrections) {
        ++m_corrections;
        apply(m_frame);
        m_settle.start();
        return;
    }
    stopWatching();
}

void FramedPlacement::stopWatching()
{
    m_watching = false;
    if (QWindow *handle = m_window->windowHandle())
        handle->removeEventFilter(this);
}

QMargins FramedPlacement::currentFrame() const
{
    const QWindow *handle = m_window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void FramedPlacement::apply(QMargins frame)
{
    m_frame = frame;
    m_target = m_rule(frame, m_window->screen()->availableGeometry());
    m_window->setGeometry(m_target);
}
