#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Files for the fake probe tool in a temporary folder, and what its runs did. On Linux the tool
// runs confined, as shipped, and can leave no record of its own: its runs are seen from outside as
// any other program could see them. The folder is watched for the files opened in it (the tool
// itself when it starts, then the file it probes), and the tool's processes are found in /proc by
// the folder's name, which stands in every fake tool's command line (see toolPath()). On Windows,
// where the tool runs unconfined, it notes its starts in a record of its own, and its processes are
// found by their program, which lies in the folder. There the runs start the built wrapper, the
// real tool's, which runs the fake tool beside it as ffmpeg.exe: what the wrapper hands on (the
// arguments, the exit status, the job) is what the tests see.
class FakeProbeFixture
{
public:
    FakeProbeFixture();
    ~FakeProbeFixture();

    // The tool as a file in the fixture's folder, so that its starts are seen: the fake tool, on
    // Windows the wrapper in front of it.
    QString toolPath() const;
    // The fake tool itself, for a start without the wrapper.
    QString fakeToolPath() const;
    // Another such file, which tests may remove.
    QString toolLink() const;
    // Removes it, waiting (within a generous bound) until no run holds it: Windows keeps the file
    // of a program for a moment after the program has ended.
    bool removeToolLink() const;

    // A file that makes the fake tool print payload as directives say (see fakeprobe.cpp).
    QString script(const QString &name, const QByteArray &directives, const QByteArray &payload) const;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // One entry per start of the fake tool so far, in order: the path of the file it opened to
    // probe, or an empty string when it opened none of the fixture's files (a missing file, or one
    // elsewhere). The files of script() are seen wherever they lie in the folder; others only
    // directly in it.
    QStringList probedPaths() const;

    // The tool's processes now running (on Windows the wrapper's too), and whatever they started.
    QList<qint64> runningProcesses() const;
    // Waits (within a generous bound) until at least count processes of the fake tool's own
    // program run: the fake tool and what it started, not the wrapper.
    bool waitUntilRunning(int count) const;
    // Waits (within a generous bound) until none of them is left.
    bool waitUntilNoneRunning() const;
    // Waits (within a generous bound) until the one tool process this program started has printed
    // all it had to and now only waits.
    bool waitUntilToolWaits() const;
    // Whether the tool process pid has printed all it had to and now only waits; on Windows pid
    // may be the wrapper's, and the fake tool it runs is meant.
    bool waitsAfterPrinting(qint64 pid) const;

    // What the fake tool prints before the rest when its directives tell it to start processes
    // ("child", "grandchild"), and how many processes of its own program run once it has started
    // the child: on Linux the confined tool may start no process, tries and says first that each
    // start was refused ("child: EPERM"), and runs alone; elsewhere they run, unannounced.
    static QString refusedStarts(const QByteArray &directives);
#ifdef Q_OS_LINUX
    static constexpr int ProcessesWithChild = 1;
#else
    static constexpr int ProcessesWithChild = 2;
#endif

    static bool isRunning(qint64 pid);
    // Processes whose parent is this one (on Linux zombies included; on Windows not the system's
    // own programs, which Wine starts on behalf of whichever process first needs them).
    static QList<qint64> childProcesses();
    static void kill(qint64 pid);

private:
    QString removableToolPath() const;
    // The processes of the fake tool's own program now running.
    QList<qint64> runningFakeToolProcesses() const;
    void startObserving();
    void stopObserving();
    void watch(const QString &folder) const;
    void place(const QString &source, const QString &destination) const;

    QTemporaryDir m_dir;
    // Files are written here and moved into the folder whole, so that writing them is not taken
    // for the tool opening them.
    QTemporaryDir m_staging;
#ifdef Q_OS_LINUX
    void readEvents() const;

    int m_watcher = -1;
    mutable QHash<int, QString> m_watchedFolders;
    mutable QStringList m_probed;
    mutable bool m_awaitingProbedFile = false;
#endif
};
