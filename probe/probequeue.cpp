#include "probequeue.h"

#include "freedmemory.h"

#include <QDir>

#include <utility>

namespace {

// Below this much output the memory a run leaves free is not worth handing back.
constexpr qsizetype LargeOutputBytes = qsizetype(1024) * 1024;

} // namespace

ProbeQueue::ProbeQueue(const QString &toolPath, QObject *parent)
    : QObject(parent)
    , m_toolPath(toolPath)
{ }

ProbeQueue::~ProbeQueue() = default;

bool ProbeQueue::probe(const QStringList &paths)
{
    if (m_busy || paths.isEmpty())
        return false;
    m_busy = true;
    m_pending = paths;
    m_total = paths.size();
    probeNext();
    return true;
}

void ProbeQueue::stop()
{
    m_pending.clear();
    if (m_run)
        m_run->stop();
}

void ProbeQueue::probeNext()
{
    if (m_pending.isEmpty()) {
        m_busy = false;
        emit finished();
        return;
    }
    const qsizetype number = m_total - m_pending.size() + 1;
    // Paths from the dialog and from drops use forward slashes; Windows users read backslashes.
    const QString path = QDir::toNativeSeparators(m_pending.takeFirst());
    m_run = new ProbeRun(m_toolPath, path, this);
    connect(m_run, &ProbeRun::finished, this, [this, path] { runFinished(path); });
    // The run announces its end from the event loop, never from inside start().
    m_run->start();
    emit runStarted(path, number, m_total);
}

void ProbeQueue::runFinished(const QString &path)
{
    ProbeRun *run = std::exchange(m_run, nullptr);
    run->deleteLater();
    bool largeOutput = false;
    {
        const ProbeRun::Result result = run->takeResult();
        largeOutput = result.output.size() >= LargeOutputBytes;
        emit reportReady(path, result);
    }
    // By now the output's bytes are gone with the result, and whoever showed the report has let
    // go of the one before: once either was large, the memory goes back to the system rather than
    // staying with the program.
    if (largeOutput || m_largeOutputBefore)
        returnFreedMemory();
    m_largeOutputBefore = largeOutput;
    probeNext();
}
