/*
 * Answers the fixture's questions on Windows from the process table and from runs.log, the record
 * that the fake tool writes beside its program. Processes come from a Toolhelp snapshot and are
 * matched by the full path of their program, which is read through a handle that Handle closes on
 * scope exit. probedPaths turns the record's "PID start PATH" lines into entries. runningProcesses
 * and runningFakeToolProcesses filter the process table by program path, and waitsAfterPrinting
 * looks for a "PID printed" line. Starting and stopping observation do nothing here.
 */
#include "fakeprobefixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <windows.h>

#include <tlhelp32.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct HandleCloser
{
    // unique_ptr calls this only for a non-null handle, so a failed OpenProcess, which returns
    // null, closes nothing.
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;

Handle openProcess(qint64 pid, DWORD access)
{
    // Yields an empty Handle when the process is gone or access is refused; callers test it before
    // use.
    return Handle(OpenProcess(access, FALSE, DWORD(pid)));
}

// Every process now running, with its parent.
QList<PROCESSENTRY32W> processes()
{
    QList<PROCESSENTRY32W> all;
    const Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    // dwSize must be set before Process32FirstW, or the walk yields no entries.
    entry.dwSize = sizeof entry;
    for (bool more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
        all.append(entry);
    return all;
}

QString programOf(qint64 pid)
{
    const Handle process = openProcess(pid, PROCESS_QUERY_LIMITED_INFORMATION);
    // 32768 wide characters is the longest path the system allows; on success size comes back as
    // the count written, without the terminating NUL.
    std::wstring path(32768, L'\0');
    DWORD size = DWORD(path.size());
    if (!process || !QueryFullProcessImageNameW(process.get(), 0, path.data(), &size))
        return {};
    return QDir::fromNativeSeparators(QString::fromWCharArray(path.data(), int(size)));
}

// The record the fake tool keeps beside its program, one "PID EVENT" line each.
QList<QByteArray> recordLines(const QString &toolPath)
{
    QFile file(QFileInfo(toolPath).dir().filePath(u"runs.log"_s));
    // Splitting at '\n' leaves an empty last entry after the final newline; a record that does not
    // exist yet gives an empty list.
    return file.open(QIODevice::ReadOnly) ? file.readAll().split('\n') : QList<QByteArray>();
}

// The processes now running whose program passes isWanted.
QList<qint64> runningWhere(const std::function<bool(const QString &)> &isWanted)
{
    QList<qint64> running;
    for (const PROCESSENTRY32W &process : processes()) {
        // The snapshot may still list a process that has just ended, hence the isRunning check.
        if (isWanted(programOf(process.th32ProcessID)) && FakeProbeFixture::isRunning(process.th32ProcessID))
            running.append(process.th32ProcessID);
    }
    return running;
}

} // namespace

// The tool keeps its own record; there is nothing to set up or to watch.
void FakeProbeFixture::startObserving()
{ }

void FakeProbeFixture::stopObserving()
{ }

void FakeProbeFixture::watch(const QString &) const
{ }

QStringList FakeProbeFixture::probedPaths() const
{
    const QString folder = m_dir.path() + u'/';
    QStringList probed;
    for (const QByteArray &line : recordLines(toolPath())) {
        // For "1234 start C:/t/a.mp4", indexOf finds the space at 4, left(5) is "1234 ", and start
        // becomes "1234 start "; lines such as "1234 printed" do not match and are skipped.
        const QByteArray start = line.left(line.indexOf(' ') + 1) + "start ";
        if (!line.startsWith(start))
            continue;
        const QString opened = QDir::fromNativeSeparators(QString::fromUtf8(line.mid(start.size())));
        // A path outside the fixture's folder still adds an entry, but an empty one; the
        // comparison ignores case.
        probed.append(opened.startsWith(folder, Qt::CaseInsensitive) ? opened : QString());
    }
    return probed;
}

QList<qint64> FakeProbeFixture::runningProcesses() const
{
    const QString folder = m_dir.path() + u'/';
    // Both the wrapper and the fake tool lie in the folder, so both are counted.
    return runningWhere([&](const QString &program) { return program.startsWith(folder, Qt::CaseInsensitive); });
}

QList<qint64> FakeProbeFixture::runningFakeToolProcesses() const
{
    const QString fakeTool = fakeToolPath();
    // Only an exact match, so the wrapper in the same folder is left out.
    return runningWhere([&](const QString &program) { return program.compare(fakeTool, Qt::CaseInsensitive) == 0; });
}

bool FakeProbeFixture::waitsAfterPrinting(qint64 pid) const
{
    // The wrapper's fake tool is its child.
    const QList<QByteArray> record = recordLines(toolPath());
    for (const PROCESSENTRY32W &process : processes()) {
        // Matches pid itself or any direct child of it: for wrapper 100 running fake tool 104, the
        // line "104 printed" is found through 104's parent, 100.
        if ((process.th32ProcessID == pid || process.th32ParentProcessID == pid)
            && record.contains(QByteArray::number(process.th32ProcessID) + " printed"))
            return true;
    }
    return false;
}

bool FakeProbeFixture::isRunning(qint64 pid)
{
    const Handle process = openProcess(pid, SYNCHRONIZE);
    // With a zero timeout, WAIT_TIMEOUT means the process is not yet signalled, that is, still
    // running; a process that cannot be opened counts as ended.
    return process && WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

QList<qint64> FakeProbeFixture::childProcesses()
{
    // Wine starts its desktop (explorer.exe) and console hosts for the first process that needs
    // them, which makes them that process's children for as long as the Wine session lasts: the
    // system's own programs are not the tool's.
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemWindowsDirectoryW(buffer, MAX_PATH);
    // On success the call returns the length without the NUL; a length of MAX_PATH or more means
    // the buffer was too small, and the empty folder then filters nothing out.
    const QString systemFolder = length > 0 && length < MAX_PATH
        ? QDir::fromNativeSeparators(QString::fromWCharArray(buffer, int(length))) + u'/'
        : QString();
    const auto isSystemProgram = [&](DWORD pid) {
        return !systemFolder.isEmpty() && programOf(pid).startsWith(systemFolder, Qt::CaseInsensitive);
    };
    const DWORD self = GetCurrentProcessId();
    QList<qint64> children;
    for (const PROCESSENTRY32W &process : processes()) {
        if (process.th32ParentProcessID == self && !isSystemProgram(process.th32ProcessID))
            children.append(process.th32ProcessID);
    }
    return children;
}

void FakeProbeFixture::kill(qint64 pid)
{
    if (const Handle process = openProcess(pid, PROCESS_TERMINATE))
        TerminateProcess(process.get(), 1);
}
