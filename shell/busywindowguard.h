#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QEvent;
class QWidget;

// For as long as it lives, the window it was given takes no input from the person but Esc, which
// calls onEscape: no other keys, shortcuts, clicks, the wheel, context menus, touch and pen, and
// no drops (refused, so the source learns that nothing was taken). Refused input is dropped, not
// kept for later. The window keeps its look, every control stays enabled and the keyboard focus
// stays where it is; the window's own cursor is the busy cursor. A close request from the window
// manager, painting, and dialogs the window opens are left alone.
//
// One control may be left out, one that does what Esc does (a Stop button): it takes the mouse,
// Space and Enter as usual, and so that the keyboard reaches it, Tab and Shift+Tab move the focus
// as usual. Its other keys are refused as elsewhere, shortcuts included.
class BusyWindowGuard : public QObject
{
public:
    BusyWindowGuard(QWidget *window, std::function<void()> onEscape, QWidget *exempt = nullptr);
    ~BusyWindowGuard() override;

    BusyWindowGuard(const BusyWindowGuard &) = delete;
    BusyWindowGuard &operator=(const BusyWindowGuard &) = delete;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isPartOfWindow(const QObject *object) const;
    bool isExempt(const QEvent &event, const QObject *watched, bool atWindow) const;

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_exempt;
    std::function<void()> m_onEscape;
};
