#include "framedplacement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <utility>

FramedPlacement::FramedPlacement(QWidget *window, Rule rule)
    : QObject(window)
    , m_window(window)
    , m_rule(std::move(rule))
{ }

void FramedPlacement::place()
{
    apply(currentFrame());
    QWindow *handle = m_window->windowHandle();
    if (!handle || m_watching)
        return;
    m_watching = true;
    handle->installEventFilter(this);
}

bool FramedPlacement::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Expose && type != QEvent::Move && type != QEvent::Resize)
        return QObject::eventFilter(watched, event);
    // The window manager reframes the window before it shows it, and Qt learns the frame from the
    // configure notice that follows; by the first exposure the frame is known or there is none.
    // Later changes are the person's own moves and resizes, so the watch ends there.
    const QMargins frame = currentFrame();
    // While the window manager is still reframing the window, Qt may work out a frame from a
    // half-built window tree; such a frame has negative sides and is not the real one.
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0)
        return QObject::eventFilter(watched, event);
    const bool exposed = type == QEvent::Expose && m_window->windowHandle()->isExposed();
    if (frame != m_frame || exposed) {
        m_watching = false;
        watched->removeEventFilter(this);
        if (frame != m_frame)
            apply(frame);
    }
    return QObject::eventFilter(watched, event);
}

QMargins FramedPlacement::currentFrame() const
{
    const QWindow *handle = m_window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void FramedPlacement::apply(QMargins frame)
{
    m_frame = frame;
    m_window->setGeometry(m_rule(frame, m_window->screen()->availableGeometry()));
}
