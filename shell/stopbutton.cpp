#include "stopbutton.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <utility>

namespace {

// Between the last line of the text and the button, as between paragraphs.
constexpr int Gap = 6;

} // namespace

StopButton::StopButton(QPlainTextEdit *reportArea, std::function<void()> onStop)
    : QPushButton(tr("Stop"), reportArea->viewport())
    , m_reportArea(reportArea)
{
    setAccessibleDescription(tr("Stops the probe, as Esc does"));
    // Outside a dialog a button takes Enter only when it is made to.
    setAutoDefault(true);
    setCursor(Qt::ArrowCursor);
    hide();
    connect(this, &QPushButton::clicked, this, [onStop = std::move(onStop)] { onStop(); });
    // The area wraps its text anew as its width changes.
    reportArea->viewport()->installEventFilter(this);
}

void StopButton::showBelowText(bool shown)
{
    if (shown)
        placeBelowText();
    setVisible(shown);
}

bool StopButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && isVisible())
        placeBelowText();
    return QPushButton::eventFilter(watched, event);
}

void StopButton::placeBelowText()
{
    QTextCursor lastLine(m_reportArea->document());
    lastLine.movePosition(QTextCursor::End);
    const int bottom = m_reportArea->cursorRect(lastLine).bottom();
    lastLine.movePosition(QTextCursor::StartOfBlock);
    resize(sizeHint());
    move(m_reportArea->cursorRect(lastLine).left(), bottom + Gap);
}
