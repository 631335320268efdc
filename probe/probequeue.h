#pragma once

#include "proberun.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The files of one request, probed one after another: one run of the tool at a time, in the
// order asked for. It owns the files still to probe, the run in progress and how far the request
// has come; whoever shows the reports listens to its signals. Nothing here waits: probe() returns
// at once, and the signals come from the event loop as the runs go.
class ProbeQueue : public QObject
{
    Q_OBJECT

public:
    explicit ProbeQueue(const QString &toolPath, QObject *parent = nullptr);
    ~ProbeQueue() override;

    ProbeQueue(const ProbeQueue &) = delete;
    ProbeQueue &operator=(const ProbeQueue &) = delete;

    const QString &toolPath() const { return m_toolPath; }
    // From a request taken by probe() until its finished().
    bool isBusy() const { return m_busy; }

    // Probes paths in order: runStarted() and reportReady() for each, then finished(). Takes no
    // request, and returns false, while one is in progress or when paths is empty.
    bool probe(const QStringList &paths);
    // Ends the run in progress early, its report following as usual, and skips the files after
    // it. Called from a slot of reportReady(), it skips the files after that report's.
    void stop();

signals:
    // The tool has been started on path, in the system's own separators, the number-th of total
    // files of the request (counted from 1).
    void runStarted(const QString &path, qsizetype number, qsizetype total);
    // The run on path is over, however it ended.
    void reportReady(const QString &path, const ProbeRun::Result &result);
    // The last file of the request has been probed, or the rest were skipped.
    void finished();

private:
    void probeNext();
    void runFinished(const QString &path);

    QString m_toolPath;
    QStringList m_pending;
    qsizetype m_total = 0;
    ProbeRun *m_run = nullptr;
    bool m_busy = false;
    bool m_largeOutputBefore = false;
};
