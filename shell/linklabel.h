#pragma once

#include <QLabel>

#include <functional>

class QKeyEvent;
class QMouseEvent;
class QPaintEvent;

// An address that keeps the look of a plain underlined label and acts like a link: a click, Space
// or Enter while it has the keyboard focus (Tab reaches it), or the action that assistive
// technology sees on it opens it. A rich-text link would turn blue and open its address by itself.
class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    LinkLabel(const QString &text, QWidget *parent, std::function<void()> onActivate);

    // Opens the address, as a click does.
    void activate();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_onActivate;
};
