#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QTimer>

#include <functional>

class QWidget;

// Keeps a window's size and place measured by its outer rectangle, frame included. On X11 a window
// manager frames a window only once it is mapped, so the frame that Qt reports while the window is
// being shown is often none. The window is placed when it is shown and once more when the real
// frame has become known, unless it has been moved or resized by then. On Wayland, where a program
// learns nothing of the compositor's panels, a window that would fill the screen is maximised.
class FramedPlacement : public QObject
{
    Q_OBJECT

public:
    // Gives the inside geometry for a frame and the screen's available area.
    using Rule = std::function<QRect(QMargins frame, const QRect &available)>;

    FramedPlacement(QWidget *window, Rule rule);

    // Places the window now, with the frame known so far; call it when the window is shown.
    void place();

private:
    void lookForFrame();
    bool standsWherePlaced(const QRect &now, QMargins frame) const;
    QMargins currentFrame() const;
    void apply(QMargins frame);

    QWidget *m_window;
    Rule m_rule;
    QRect m_target;
    QTimer m_poll;
    QElapsedTimer m_shown;
    QRect m_seen;
    QMargins m_seenFrame;
    QElapsedTimer m_atRest;
};
