#include "reportview.h"

#include <QMimeData>
#include <QTextCursor>

QMimeData *ReportView::createMimeDataFromSelection() const
{
    // The selection separates lines as the document does, with paragraph separators; the copy has
    // line feeds, as the saved report has. Everything else is copied as it is shown, no-break
    // spaces included.
    QString text = textCursor().selectedText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    auto *data = new QMimeData;
    data->setText(text);
    return data;
}
