#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QTimer>

#include <functional>

class QWidget;

// Keeps a window's size and place measured by its outer rectangle, frame included. On X11 a window
// manager frames a window only once it is mapped, so the frame that Qt reports while the window is
// being shown is often none; the place is corrected as soon as the real frame is known.
class FramedPlacement : public QObject
{
    Q_OBJECT

public:
    // Gives the inside geometry for a frame and the screen's available area.
    using Rule = std::function<QRect(QMargins frame, const QRect &available)>;

    FramedPlacement(QWidget *window, Rule rule);

    // Places the window now, with the frame known so far; call it when the window is shown.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMargins currentFrame() const;
    void apply(QMargins frame);
    void checkSettled();
    void stopWatching();

    QWidget *m_window;
    Rule m_rule;
    QMargins m_frame;
    QRect m_target;
    QTimer m_settle;
    int m_corrections = 0;
    bool m_watching = false;
};
