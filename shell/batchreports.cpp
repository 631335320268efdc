/*
 * Keeps each batch entry's text, which entry is running and which is shown, and the bytes all
 * texts hold together. Texts change only through setText, which keeps m_heldBytes equal to the sum
 * of bytesOf over the entries. m_request maps a run's number to its entry, so runStarted must come
 * before runFinished for each run. After runFinished or requestFinished adds text, keepWithinBound
 * shortens finished reports, oldest first and the newest last, until the total fits the bound.
 */
#include "batchreports.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringView>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// What a shortened report keeps: enough of its start to show the file's container, duration
// and first streams, and of its end to show how the run ended.
constexpr qsizetype HeadLines = 20;
constexpr qsizetype TailLines = 10;
// A report's own lines are far shorter; a tag's value may be a megabyte on one line.
constexpr qsizetype KeptLineLength = 256;

qsizetype bytesOf(const QString &text)
{
    // UTF-16 units at two bytes each: "abc" counts 6.
    return text.size() * qsizetype(sizeof(QChar));
}

// The lines of text from first (counted from 0) up to, not including, last.
QStringList keptLines(QStringView text, qsizetype first, qsizetype last)
{
    QStringList lines;
    qsizetype start = 0;
    // start may equal the size, so "a\n" has a second, empty line; a last past the text's end just
    // stops early.
    for (qsizetype line = 0; line < last && start <= text.size(); ++line) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        if (line >= first) {
            const QStringView kept = text.sliced(start, end - start);
            // A cut line keeps 256 units plus the ellipsis, 257 in all.
            lines.append(kept.size() > KeptLineLength ? kept.first(KeptLineLength) + u'\u2026' : kept.toString());
        }
        start = end + 1;
    }
    return lines;
}

} // namespace

BatchReports::BatchReports(qsizetype boundBytes, QObject *parent)
    : QObject(parent)
    , m_boundBytes(boundBytes)
{ }

void BatchReports::startBatch(const QStringList &paths)
{
    m_entries.clear();
    m_request.clear();
    m_heldBytes = 0;
    for (const QString &path : paths) {
        Entry held;
        held.path = QDir::toNativeSeparators(path);
        setText(held, held.path);
        // The request is every entry in order, so run n is entry n - 1.
        m_request.append(m_entries.size());
        m_entries.append(std::move(held));
    }
    // Nothing runs or is shown until the first run starts.
    m_running = -1;
    m_current = -1;
    emit reset();
    emit shownChanged();
}

bool BatchReports::startRefresh()
{
    if (m_current < 0)
        return false;
    // Run 1 of this request maps to the shown entry.
    m_request = {m_current};
    return true;
}

void BatchReports::runStarted(qsizetype number, qsizetype total)
{
    // number counts from 1 and must lie within the request.
    m_running = m_request.at(number - 1);
    Entry &held = m_entries[m_running];
    held.state = ReportState::Probing;
    setText(held, progressText(held.path, number, total));
    m_current = m_running;
    emit entryChanged(m_running);
    emit shownChanged();
}

void BatchReports::runFinished(const RunReport &report)
{
    Entry &held = m_entries[m_running];
    held.state = report.state;
    setText(held, report.text);
    // The new report is full, whatever shortening its entry had before.
    held.shortening = 0;
    // Ages only grow, so a larger age is newer; 0 marks an entry with no report, which
    // keepWithinBound never shortens.
    held.age = ++m_lastAge;
    m_current = m_running;
    keepWithinBound();
    emit entryChanged(m_running);
    emit shownChanged();
}

void BatchReports::requestFinished(const QStringList &notes)
{
    QStringList skipped;
    for (const qsizetype index : std::as_const(m_request)) {
        Entry &held = m_entries[index];
        if (held.state != ReportState::Waiting)
            continue;
        held.state = ReportState::NotProbed;
        setText(held, notProbedText(held.path));
        skipped.append(held.path);
        emit entryChanged(index);
    }
    m_request.clear();
    m_running = -1;
    QStringList lines = notes;
    if (!skipped.isEmpty())
        lines.prepend(notProbedNote(skipped));
    // With nothing to add or no entry shown, the notes are dropped.
    if (lines.isEmpty() || m_current < 0)
        return;
    Entry &shown = m_entries[m_current];
    // A newline goes between only where the text does not already end in one.
    const QString added =
        (shown.text.isEmpty() || shown.text.endsWith(u'\n') ? QString() : u"\n"_s) + lines.join(u'\n');
    setText(shown, shown.text + added);
    const int shortening = shown.shortening;
    keepWithinBound();
    // A report may be large: whoever shows it adds the lines rather than showing it all again,
    // unless it had to be shortened.
    if (shown.shortening == shortening)
        emit shownExtended(added);
    else
        emit shownChanged();
}

QString BatchReports::label(qsizetype index) const
{
    const Entry &held = m_entries.at(index);
    QString named = tr("%1 of %2: %3").arg(index + 1).arg(m_entries.size()).arg(QFileInfo(held.path).fileName());
    switch (held.state) {
    case ReportState::Waiting:
        return tr("%1 — waiting").arg(named);
    case ReportState::Probing:
        return tr("%1 — being probed").arg(named);
    case ReportState::Reported:
        return named;
    case ReportState::NotStarted:
        return tr("%1 — could not start").arg(named);
    case ReportState::Crashed:
        return tr("%1 — crashed").arg(named);
    case ReportState::Stopped:
        return tr("%1 — stopped").arg(named);
    case ReportState::NotProbed:
        return tr("%1 — not probed (stopped before it)").arg(named);
    }
    return named;
}

void BatchReports::setCurrent(qsizetype index)
{
    // Out of range or the same index: no signal, so goBack on the first entry does nothing.
    if (index < 0 || index >= m_entries.size() || index == m_current)
        return;
    m_current = index;
    emit shownChanged();
}

void BatchReports::setText(Entry &held, const QString &text)
{
    m_heldBytes += bytesOf(text) - bytesOf(held.text);
    held.text = text;
}

void BatchReports::keepWithinBound()
{
    if (m_heldBytes <= m_boundBytes)
        return;
    QList<qsizetype> byAge;
    for (qsizetype index = 0; index < m_entries.size(); ++index) {
        if (m_entries.at(index).age > 0)
            byAge.append(index);
    }
    std::sort(byAge.begin(), byAge.end(),
              [this](qsizetype a, qsizetype b) { return m_entries.at(a).age < m_entries.at(b).age; });
    // Without finished reports nothing can be shortened, even over the bound.
    if (byAge.isEmpty())
        return;
    // The newest report, the one just shown, is shortened last of all.
    const qsizetype newest = byAge.takeLast();
    QList<std::pair<qsizetype, int>> order;
    // Every older entry reaches step 1 before any reaches step 2: with ages A 1, B 2, C 3 the
    // order is A1, B1, A2, B2, C1, C2.
    for (const int shortening : {1, 2}) {
        for (const qsizetype index : std::as_const(byAge))
            order.append({index, shortening});
    }
    order.append({newest, 1});
    order.append({newest, 2});

    const QString bound = QLocale().formattedDataSize(m_boundBytes, 0, QLocale::DataSizeIecFormat);
    for (const auto &[index, shortening] : std::as_const(order)) {
        if (m_heldBytes <= m_boundBytes)
            return;
        Entry &held = m_entries[index];
        // A step already taken, or passed, is skipped.
        if (held.shortening >= shortening)
            continue;
        const QStringView text = held.text;
        // A trailing newline adds no line: "a\nb" and "a\nb\n" both count 2.
        const qsizetype textLines = text.count(u'\n') + (text.endsWith(u'\n') ? 0 : 1);
        // Only the first shortening records the report's own count; later passes see shortened
        // text.
        if (held.shortening == 0)
            held.lines = textLines;
        const qsizetype head = std::min(shortening == 1 ? HeadLines : 1, textLines);
        // For 100 lines, step 1 keeps 20 and 10 and the note says 70 of 100 left out; step 2 keeps
        // 1 and says 99 of 100.
        const qsizetype tail = shortening == 1 ? std::min(TailLines, std::max<qsizetype>(textLines - head, 0)) : 0;
        QStringList kept = keptLines(text, 0, head);
        kept.append(tr("[Shortened to keep the reports of the batch within %1: %2 of its %3 lines left out here, "
                       "and the lines kept cut at %4 characters. Refresh probes the file again.]")
                        .arg(bound)
                        .arg(std::max<qsizetype>(held.lines - head - tail, 0))
                        .arg(held.lines)
                        .arg(KeptLineLength));
        kept.append(keptLines(text, textLines - tail, textLines));
        const QString shortened = kept.join(u'\n');
        // A report of a few short lines gains nothing.
        if (shortened.size() >= text.size())
            continue;
        held.shortening = shortening;
        setText(held, shortened);
        emit entryChanged(index);
    }
}
