#include "reportlayout.h"

#include <QFont>
#include <QPlainTextEdit>
#include <QStringView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {

// Below this many characters, laying a line out again for a paint takes well under a millisecond.
constexpr qsizetype LongLineLength = qsizetype(64) * 1024;
// Shaping a character costs more for every combining mark it carries: a letter with 16 Ki of them
// took over a second to lay out, and again for each paint, where 60 Ki marks spread 64 to a letter
// took a tenth of that. No script puts more than a few marks on one character.
constexpr qsizetype LongestShapedMarkRun = 64;

// Whether laying the line out as usual, shaped and again for each paint, could take long.
bool isCostly(QStringView line)
{
    if (line.size() > LongLineLength)
        return true;
    qsizetype run = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        char32_t c = line[i].unicode();
        if (line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(line[i], line[i + 1]);
            ++i;
        }
        // No combining mark comes before U+0300; plain text needs no look-up.
        run = c >= 0x300 && QChar::isMark(c) ? run + 1 : 0;
        if (run > LongestShapedMarkRun)
            return true;
    }
    return false;
}

bool hasCostlyLine(QStringView text)
{
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        if (isCostly(text.sliced(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

void showReportText(QPlainTextEdit *reportArea, const QString &text)
{
    QTextDocument *document = reportArea->document();
    const bool costlyLine = hasCostlyLine(text);

    // Shaping costs more than all the rest of laying out Latin text, and plain text such as a
    // report looks the same without it. Reports of short lines keep it: only their visible lines
    // are laid out, and at 16 MiB of them leaving it out raised the peak memory by 9 MiB. Set each
    // time, as the area hands its own font to its document whenever that font changes.
    QFont font = reportArea->font();
    if (costlyLine)
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    document->setDefaultFont(font);

    if (!costlyLine) {
        reportArea->setPlainText(text);
        return;
    }
    // Qt drops a line's glyphs once it is laid out, and each paint then analyses the whole line
    // again: some 20 ms per paint, scrolling included, for a line of a megabyte. The document
    // announces new text before its layout handles it, in time to keep what the layout computes.
    const QMetaObject::Connection keepCostlyLayouts = QObject::connect(
        document, &QTextDocument::contentsChange, reportArea, [document](int from, int, int charsAdded) {
            const QTextBlock end = document->findBlock(from + charsAdded).next();
            for (QTextBlock block = document->findBlock(from); block.isValid() && block != end; block = block.next()) {
                if (isCostly(block.text()))
                    block.layout()->setCacheEnabled(true);
            }
        });
    reportArea->setPlainText(text);
    QObject::disconnect(keepCostlyLayouts);
}
