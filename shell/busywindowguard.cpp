#include "busywindowguard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace {

enum class Refusal {
    None,
    // Taken, so that Qt hands the event to no one else.
    Swallow,
    // Refused, so that a drag source hears that nothing was taken.
    Ignore,
    // Taken by the control, so that no shortcut fires; the key press that follows is swallowed.
    Claim,
};

Refusal refusalFor(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::NativeGesture:
        return Refusal::Swallow;
    case QEvent::MouseMove:
        // Plain moves keep the hover and the cursor shape; only a drag with a button held is input.
        return static_cast<const QMouseEvent &>(event).buttons() == Qt::NoButton ? Refusal::None : Refusal::Swallow;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return Refusal::Ignore;
    case QEvent::ShortcutOverride:
        return Refusal::Claim;
    default:
        return Refusal::None;
    }
}

// Qt gives the keyboard focus to the control under a click or a wheel before any filter of the
// control sees the event, so these are refused where the window system hands them to the window.
bool movesFocusOnArrival(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::Wheel;
}

bool isEscapePress(const QEvent &event)
{
    if (event.type() != QEvent::KeyPress)
        return false;
    const auto &key = static_cast<const QKeyEvent &>(event);
    return key.key() == Qt::Key_Escape && key.modifiers() == Qt::NoModifier;
}

bool isKeyEvent(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

// Tab and Shift+Tab, which move the keyboard focus.
bool isFocusKey(const QKeyEvent &key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    return (key.key() == Qt::Key_Tab && modifiers == Qt::NoModifier)
        || (key.key() == Qt::Key_Backtab && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier));
}

// Space and Enter, which press a button; other keys may be shortcuts, which stay refused.
bool isPressKey(const QKeyEvent &key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Space || key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
        && modifiers == Qt::NoModifier;
}

} // namespace

BusyWindowGuard::BusyWindowGuard(QWidget *window, std::function<void()> onEscape, QWidget *exempt)
    : m_window(window)
    , m_exempt(exempt)
    , m_onEscape(std::move(onEscape))
{
    qApp->installEventFilter(this);
    m_window->setCursor(Qt::BusyCursor);
}

BusyWindowGuard::~BusyWindowGuard()
{
    qApp->removeEventFilter(this);
    if (m_window)
        m_window->unsetCursor();
}

bool BusyWindowGuard::eventFilter(QObject *watched, QEvent *event)
{
    const Refusal refusal = refusalFor(*event);
    if (refusal == Refusal::None || !m_window)
        return false;
    // The drags and the rest reach the window's controls through the window, which keeps track of
    // them; they are refused at the controls.
    const bool atWindow = watched == m_window->windowHandle();
    if (atWindow ? !movesFocusOnArrival(event->type()) : !isPartOfWindow(watched))
        return false;
    if (isExempt(*event, watched, atWindow))
        return false;
    // Taken where the other keys are refused, so that one press is one call.
    if (isEscapePress(*event))
        m_onEscape();
    if (refusal == Refusal::Ignore)
        event->ignore();
    else
        event->accept();
    return true;
}

bool BusyWindowGuard::isExempt(const QEvent &event, const QObject *watched, bool atWindow) const
{
    if (!m_exempt)
        return false;
    const bool key = isKeyEvent(event.type());
    if (key && isFocusKey(static_cast<const QKeyEvent &>(event)))
        return true;
    if (key && !isPressKey(static_cast<const QKeyEvent &>(event)))
        return false;
    // At the window, where Qt has not yet picked the control, the place of the click says which.
    const QObject *control = watched;
    if (atWindow)
        control = event.type() == QEvent::Wheel
            ? nullptr
            : m_window->childAt(static_cast<const QMouseEvent &>(event).position().toPoint());
    for (; control; control = control->parent()) {
        if (control == m_exempt)
            return true;
    }
    return false;
}

bool BusyWindowGuard::isPartOfWindow(const QObject *object) const
{
    // Menus and actions belong to the window through their parents; so do the dialogs it opens,
    // but those are windows of their own, and left alone.
    for (; object; object = object->parent()) {
        if (object == m_window)
            return true;
        if (object->isWidgetType()) {
            const auto *widget = static_cast<const QWidget *>(object);
            if (widget->isWindow() && widget->windowType() != Qt::Popup)
                return false;
        }
    }
    return false;
}
