#pragma once

#include <QPushButton>

#include <functional>

class QPlainTextEdit;

// The Stop button in the report area, just below the text that says which file is being
// probed. A click, Space or Enter while it has the keyboard focus (Tab reaches it), or the press
// action that assistive technology sees on it calls onStop, as Esc does.
class StopButton : public QPushButton
{
    Q_OBJECT

public:
    StopButton(QPlainTextEdit *reportArea, std::function<void()> onStop);

    // Shows the button below the report area's text, where it stays as the area changes size;
    // or hides it.
    void showBelowText(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeBelowText();

    QPlainTextEdit *m_reportArea;
};
