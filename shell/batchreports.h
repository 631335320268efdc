#pragma once

#include "reporttext.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// The reports of the last batch of files, each kept so that a person can go back to it, and which
// of them is shown. Each file of the batch has an entry from the start that says what has happened
// to it so far, and its report replaces that once its run is over; a new batch replaces them all.
// Refresh makes one entry alone a request of its own, whose report then replaces that entry's.
//
// Together the entries hold at most a bound of text, counted as it is held in memory (two bytes a
// UTF-16 unit). Past it, the entries whose reports came longest ago keep only their first and
// last lines, with a line between that says so; should that not be enough (a batch of many
// thousands of files), they keep only their first line, the path, and that line.
//
// The entries follow the queue that probes their files: startBatch() or startRefresh() as a
// request is handed to the queue, runStarted() and runFinished() for each run, requestFinished()
// at its end.
class BatchReports : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype DefaultBoundBytes = qsizetype(64) * 1024 * 1024;

    struct Entry
    {
        // As the person's system writes it.
        QString path;
        ReportState state = ReportState::Waiting;
        // What the report area shows for it: the report, the progress of its run, or why there is
        // no report.
        QString text;
        // Shortened to keep within the bound: 0 not, 1 to its first and last lines, 2 to its first.
        int shortening = 0;
        // The lines of its report, once shortened.
        qsizetype lines = 0;
        // When its report came, in the order of the runs; 0 before.
        quint64 age = 0;
    };

    explicit BatchReports(qsizetype boundBytes = DefaultBoundBytes, QObject *parent = nullptr);

    // Replaces the entries with one for each of paths, all waiting, and makes them the request.
    void startBatch(const QStringList &paths);
    // Makes the entry shown alone the request, to be probed again; false if none is shown.
    bool startRefresh();
    // The number-th run of the request (counted from 1) has started on the file of total; its
    // entry says so, and is shown.
    void runStarted(qsizetype number, qsizetype total);
    // The run that started last is over: its report replaces its entry's, which is shown.
    void runFinished(const RunReport &report);
    // The request is over. The entries still waiting were not probed, as it was stopped before
    // them; a note that names them, and then notes, go below the report shown.
    void requestFinished(const QStringList &notes = {});

    qsizetype count() const { return m_entries.size(); }
    const Entry &entry(qsizetype index) const { return m_entries.at(index); }
    // The entry shown, or -1 when there is none.
    qsizetype current() const { return m_current; }
    // The entry as a list names it: "2 of 5: clip.mp4 — crashed".
    QString label(qsizetype index) const;
    // The bytes the entries' texts take together.
    qsizetype heldBytes() const { return m_heldBytes; }

    // Shows the entry at index; one outside the entries is ignored.
    void setCurrent(qsizetype index);
    // Shows the entry before or after the one shown, if there is one.
    void goBack() { setCurrent(m_current - 1); }
    void goForward() { setCurrent(m_current + 1); }

signals:
    // The entries were replaced (a new batch).
    void reset();
    // The entry at index changed what it says or how a list names it.
    void entryChanged(qsizetype index);
    // Another entry is shown, or the one shown says something else.
    void shownChanged();
    // The entry shown says what it said, then added.
    void shownExtended(const QString &added);

private:
    void setText(Entry &entry, const QString &text);
    void keepWithinBound();

    QList<Entry> m_entries;
    // The entries of the request in progress, in the order of its runs.
    QList<qsizetype> m_request;
    qsizetype m_running = -1;
    qsizetype m_current = -1;
    qsizetype m_boundBytes;
    qsizetype m_heldBytes = 0;
    quint64 m_lastAge = 0;
};
