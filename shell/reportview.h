#pragma once

#include <QPlainTextEdit>

class QMimeData;

// The report area. What it copies (to the clipboard, to the selection on X11, in a drag) is the
// selected text alone, as plain text taken straight from the document. Qt's own copy builds a
// document of the selection first: for a report of 8.4 million short lines that took over two
// minutes and gigabytes of memory, and on X11 put nothing on the clipboard.
class ReportView : public QPlainTextEdit
{
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    QMimeData *createMimeDataFromSelection() const override;
};
