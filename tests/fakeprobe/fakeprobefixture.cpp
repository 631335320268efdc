#include "fakeprobefixture.h"
#include "fakeprobelog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdint>

#include <sys/shm.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

FakeProbeFixture::FakeProbeFixture()
    : m_savedLogId(qgetenv(FakeProbeLog::Variable))
{
    const int id = ::shmget(IPC_PRIVATE, sizeof(FakeProbeLog::Segment), IPC_CREAT | 0600);
    void *address = id >= 0 ? ::shmat(id, nullptr, 0) : nullptr;
    if (!address || reinterpret_cast<std::intptr_t>(address) == -1)
        qFatal("cannot make a shared-memory log for the fake probe tool");
    m_log = static_cast<FakeProbeLog::Segment *>(address);
    // Linux lets processes attach a segment marked for removal; it goes with the last of them, so
    // a test that crashes leaves none behind.
    ::shmctl(id, IPC_RMID, nullptr);
    qputenv(FakeProbeLog::Variable, QByteArray::number(id));
}

FakeProbeFixture::~FakeProbeFixture()
{
    for (const qint64 pid : recordedPids())
        ::kill(pid_t(pid), SIGKILL);
    ::shmdt(m_log);
    qputenv(FakeProbeLog::Variable, m_savedLogId);
}

QString FakeProbeFixture::toolPath()
{
    return QStringLiteral(FAKEPROBE_PATH);
}

QString FakeProbeFixture::toolLink() const
{
    QString link = path(u"tool"_s);
    if (!QFileInfo::exists(link) && !QFile::link(toolPath(), link))
        qFatal("cannot link %s", qPrintable(link));
    return link;
}

QString FakeProbeFixture::script(const QString &name, const QByteArray &directives, const QByteArray &payload) const
{
    QString scriptPath = path(name);
    QFile file(scriptPath);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(scriptPath));
    file.write(directives + '\n' + payload);
    return scriptPath;
}

QList<qint64> FakeProbeFixture::recordedPids() const
{
    QList<qint64> pids;
    FakeProbeLog::forEach(*m_log, [&](FakeProbeLog::Kind kind, const char *payload, std::size_t size) {
        if (kind == FakeProbeLog::Kind::Pid)
            pids.append(QByteArray(payload, qsizetype(size)).toLongLong());
    });
    return pids;
}

QList<QStringList> FakeProbeFixture::recordedArguments() const
{
    QList<QStringList> runs;
    FakeProbeLog::forEach(*m_log, [&](FakeProbeLog::Kind kind, const char *payload, std::size_t size) {
        if (kind != FakeProbeLog::Kind::Arguments)
            return;
        QList<QByteArray> fields = QByteArray(payload, qsizetype(size)).split('\0');
        fields.removeLast(); // after the last argument's NUL
        QStringList arguments;
        for (const QByteArray &field : std::as_const(fields))
            arguments.append(QFile::decodeName(field));
        runs.append(arguments);
    });
    return runs;
}

QStringList FakeProbeFixture::probedPaths() const
{
    QStringList paths;
    for (const QStringList &arguments : recordedArguments())
        paths.append(arguments.value(1));
    return paths;
}

bool FakeProbeFixture::isRunning(qint64 pid)
{
    // A zombie that is not ours waits for someone else to reap it and runs no more; one of ours
    // means we failed to reap it, and counts.
    const QByteArray stat = readAll(u"/proc/" + QString::number(pid) + u"/stat");
    if (stat.isEmpty())
        return false;
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const bool zombie = fields.value(0) == "Z";
    const bool ours = fields.value(1).toLongLong() == QCoreApplication::applicationPid();
    return !zombie || ours;
}

QList<qint64> FakeProbeFixture::childProcesses()
{
    QList<qint64> children;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray stat = readAll(u"/proc/" + entry + u"/stat");
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (!stat.isEmpty() && fields.value(1) == self)
            children.append(entry.toLongLong());
    }
    return children;
}

bool FakeProbeFixture::waitUntilNoneRunning() const
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        const QList<qint64> pids = recordedPids();
        if (std::none_of(pids.begin(), pids.end(), isRunning))
            return true;
        QThread::msleep(20);
    }
    return false;
}
