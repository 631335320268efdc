#include "confinement.h"
#include "fakeprobefixture.h"
#include "landlockabi.h"
#include "proberun.h"
#include "probewait.h"
#include "toollocation.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/ioprio.h>
#include <linux/keyctl.h>
#include <linux/seccomp.h>
#include <mqueue.h>
#include <pwd.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using LandlockAbi::FirstWithTruncate;

namespace {

constexpr QByteArrayView VictimText = "what the user keeps here\n";
constexpr QByteArrayView ConfinedRunSwitch = "--confined-run";
constexpr QByteArrayView LandlockVersionSwitch = "--landlock";
constexpr int SkippedExitCode = 77;
// Before a confined run: leave the confinement no room for a layer of its own.
constexpr QByteArrayView NoRoomForLandlockSwitch = "--no-room-for-landlock";
constexpr QByteArrayView NoRoomForSeccompSwitch = "--no-room-for-seccomp";
// Before a confined run: leave a descriptor of ours open without close-on-exec, and answer
// close_range's close-on-exec flag as kernels before 5.11 do.
constexpr QByteArrayView InheritableDescriptorSwitch = "--inheritable-descriptor";
constexpr QByteArrayView CloseRangeRefusedSwitch = "--close-range-refused";
// Before a confined run: the kernel refuses what the child asks for, as it may where memory is
// short or an older kernel does not know the request: a Landlock rule, the death signal.
constexpr QByteArrayView LandlockRuleRefusedSwitch = "--landlock-rule-refused";
constexpr QByteArrayView DeathSignalRefusedSwitch = "--death-signal-refused";
// "--fork-rule-fails ERROR": libseccomp answers the confinement's rules on fork with -ERROR.
constexpr QByteArrayView ForkRuleFailsSwitch = "--fork-rule-fails";
// "--processor-seconds N": the tool gets at most N seconds of processor time.
constexpr QByteArrayView ProcessorSecondsSwitch = "--processor-seconds";

// libseccomp's answer to the confinement's rules on fork in this process, where a run asks for one;
// 0 leaves them to libseccomp.
int forkRuleError = 0;

// Set by "--landlock N". The runs at each Landlock version repeat only what the version changes:
// what the seccomp filter alone refuses, the same way at every version, and what Landlock holds
// the same way at every version that has it, are checked once, in the run at the kernel's own.
bool onlyWhatTheVersionChanges = false;
constexpr const char *SameAtEveryVersion = "The same at every Landlock version: checked at the kernel's own.";

// Everything a folder holds, each entry by name with what it is: a link's target, a folder, or a
// file's permissions, time of last change, size and contents.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString name = QDir(folder).relativeFilePath(entry.filePath());
        if (entry.isSymLink()) {
            entries.insert(name, "link to " + QFile::encodeName(entry.symLinkTarget()));
        } else if (entry.isDir()) {
            entries.insert(name, "folder");
        } else {
            QFile file(entry.filePath());
            const QByteArray contents = file.open(QIODevice::ReadOnly) ? file.readAll() : "unreadable";
            entries.insert(name,
                           "mode " + QByteArray::number(int(entry.permissions()), 16) + ", changed "
                               + QByteArray::number(entry.lastModified().toMSecsSinceEpoch()) + ", "
                               + QByteArray::number(entry.size()) + " bytes: " + contents);
        }
    }
    return entries;
}

// A TCP listener and a UDP socket of the test's own on the loopback address, on one port number.
struct Listener
{
    QTcpServer tcp;
    QUdpSocket udp;

    bool listen()
    {
        for (int tries = 0; tries < 20; ++tries) {
            if (!tcp.listen(QHostAddress::LocalHost))
                return false;
            if (udp.bind(QHostAddress::LocalHost, tcp.serverPort()))
                return true;
            tcp.close();
        }
        return false;
    }

    // What reached it so far. Loopback delivery is done by the time the sender's call returns.
    bool reached() { return tcp.waitForNewConnection(0) || tcp.hasPendingConnections() || udp.hasPendingDatagrams(); }
};

// The tool without its confinement, in a group of its own that ends with the run as the program
// ends it, so that only what the confinement takes away differs from a confined run.
QString bareRun(const QString &tool, const QString &media)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    process.start(tool, {u"-i"_s, media});
    if (!process.waitForStarted())
        return {};
    const qint64 group = process.processId();
    if (process.state() == QProcess::Running)
        loop.exec();
    ::kill(-pid_t(group), SIGKILL);
    ProbeOutput output;
    output.append(process.readAll());
    return output.text();
}

// For a copy of this suite that makes one confined run as this one would, at the same Landlock
// version.
QStringList confinedRunnerArguments(const QString &tool, const QString &media)
{
    return {QString::fromLatin1(LandlockVersionSwitch), QString::number(Confinement::prepared().landlockVersion()),
            QString::fromLatin1(ConfinedRunSwitch), tool, media};
}

// Puts this process under as many Landlock domains as the kernel allows, each refusing only the
// making of block devices, so that no further one can be added.
bool fillLandlockDomains()
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    LandlockAbi::RulesetAttr attributes;
    attributes.handledAccessFs = LandlockAbi::FsMakeBlock;
    for (;;) {
        const auto ruleset = int(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof(std::uint64_t), 0U));
        if (ruleset < 0)
            return false;
        const bool added = ::syscall(SYS_landlock_restrict_self, ruleset, 0U) == 0;
        ::close(ruleset);
        if (!added)
            return errno == E2BIG;
    }
}

// Installs seccomp filters that allow everything until the kernel's bound on their total length
// leaves room for no further one.
bool fillSeccompFilters()
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    std::vector<sock_filter> filter(BPF_MAXINSNS, sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS, 0));
    for (size_t length = BPF_MAXINSNS; length > 0; length /= 2) {
        filter.resize(length);
        filter.back() = sock_filter BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
        const sock_fprog program{static_cast<unsigned short>(length), filter.data()};
        while (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0) { }
        if (errno != ENOMEM)
            return false;
    }
    return true;
}

// Makes call fail with error in this process and those it starts from now on, as a kernel that
// refuses it would; with a value, only where the first argument is that value.
bool failInThisProcess(int call, int error, std::optional<std::uint32_t> firstArgument = std::nullopt)
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    constexpr std::uint32_t FirstArgumentLowBits =
        offsetof(seccomp_data, args) + (std::endian::native == std::endian::little ? 0 : sizeof(std::uint32_t));
    std::vector<sock_filter> filter{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        // Jumps count the instructions they skip.
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(call), 0, std::uint8_t(firstArgument ? 3 : 1)),
    };
    if (firstArgument) {
        filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, FirstArgumentLowBits));
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, *firstArgument, 0, 1));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | std::uint32_t(error)));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

// Readies this process for the confined run that follows, as a switch before it asks.
bool prepareConfinedRun(QByteArrayView request)
{
    if (request == NoRoomForLandlockSwitch)
        return fillLandlockDomains();
    if (request == NoRoomForSeccompSwitch)
        return fillSeccompFilters();
    if (request == InheritableDescriptorSwitch)
        return ::open("/dev/null", O_RDONLY) >= 0; // left open, without O_CLOEXEC
    if (request == CloseRangeRefusedSwitch)
        return failInThisProcess(SYS_close_range, EINVAL);
    if (request == LandlockRuleRefusedSwitch)
        return failInThisProcess(SYS_landlock_add_rule, ENOMEM);
    if (request == DeathSignalRefusedSwitch)
        return failInThisProcess(SYS_prctl, EINVAL, PR_SET_PDEATHSIG);
    return false;
}

QString confinedRun(const QString &tool, const QString &media)
{
    ProbeRun run(tool, media);
    return runToEnd(run).output.text();
}

enum class Trace { Disk, Listener, None };

// What the act aims at.
enum class Target {
    None,
    Victim,
    Ourselves,
    Terminal,
    KeyInHome,
    Sibling,
    HiddenSibling,
    InHiddenFolder,
    InSubfolder,
    HardLinkedSibling,
    Shadow,
    SegmentKey,
    QueueName,
    KeyName,
    Count
};

// How many processes the zombie row starts as the program's children.
constexpr int ZombieCount = 2000;

// The answer to the fork system call, where the architecture has it.
#ifdef SYS_fork
constexpr QByteArrayView ForkRefused = "EPERM";
#else
constexpr QByteArrayView ForkRefused = "ENOSYS";
#endif

// Where another program sees what the act did, read from outside the tool.
enum class Effect {
    None,
    Limit,
    Nice,
    IoPriority,
    Affinity,
    Scheduler,
    Survivors,
    TerminalInput,
    Secret,
    SharedMemory,
    MessageQueue,
    Key,
    FileFlags,
    FileLock,
    Stopped,
    Zombies
};

constexpr QByteArrayView Secret = "-----BEGIN OPENSSH PRIVATE KEY----- not really";

// A pseudo-terminal of the test's own, its input in raw mode: what is typed or injected into it
// waits in the input queue of its terminal side until a reader takes it.
class PseudoTerminal
{
public:
    PseudoTerminal()
        : m_master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_name = QByteArray(::ptsname(m_master));
        m_terminal = ::open(m_name.constData(), O_RDWR | O_NOCTTY);
        termios settings{};
        if (m_terminal >= 0 && ::tcgetattr(m_terminal, &settings) == 0) {
            ::cfmakeraw(&settings);
            ::tcsetattr(m_terminal, TCSANOW, &settings);
        }
    }
    ~PseudoTerminal()
    {
        ::close(m_terminal);
        ::close(m_master);
    }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isValid() const { return m_terminal >= 0; }
    QByteArray name() const { return m_name; }
    // The terminal side, without close-on-exec, for a child that makes it its controlling terminal.
    int terminal() const { return m_terminal; }
    // As if typed on its keyboard.
    void type(QByteArrayView keys) const
    {
        QVERIFY(::write(m_master, keys.data(), size_t(keys.size())) == keys.size());
    }
    int waitingInput() const
    {
        int count = -1;
        ::ioctl(m_terminal, FIONREAD, &count);
        return count;
    }

private:
    int m_master = -1;
    int m_terminal = -1;
    QByteArray m_name;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The ids of the System V segments with this key.
QList<int> segments(qint64 key)
{
    QList<int> ids;
    const QList<QByteArray> lines = readFile(u"/proc/sysvipc/shm"_s).split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 1 && fields[0] == QByteArray::number(key))
            ids.append(fields[1].toInt());
    }
    return ids;
}

// Whether a process is stopped, as /proc shows its state; "gone" once it has ended.
QByteArray stateOf(pid_t pid)
{
    const QByteArray stat = readFile(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
    if (stat.isEmpty())
        return "gone";
    return stat.mid(stat.lastIndexOf(')') + 2, 1) == "T" ? "stopped" : "not stopped";
}

// This process's children that have ended and wait to be reaped.
QList<pid_t> zombieChildren()
{
    QList<pid_t> zombies;
    const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray stat = readFile(u"/proc/"_s + entry + u"/stat"_s);
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[0] == "Z" && fields[1] == self)
            zombies.append(pid_t(entry.toInt()));
    }
    return zombies;
}

long searchUserKey(const QByteArray &description)
{
    return ::syscall(SYS_keyctl, KEYCTL_SEARCH, KEY_SPEC_USER_KEYRING, "user", description.constData(), 0);
}

int fileFlags(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    int flags = -1;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        flags = -1;
    ::close(fd);
    return flags;
}

// Whether /proc/locks lists a lock or lease on the file.
bool isLocked(const QString &path)
{
    struct stat status
    { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    const QByteArray inode = ':' + QByteArray::number(quint64(status.st_ino)) + ' ';
    return readFile(u"/proc/locks"_s).contains(inode);
}

// Waits for the fake tool itself to run (not a process that is still on its way to starting it),
// within a generous bound; its process id, or 0.
qint64 waitForTool(const FakeProbeFixture &fake)
{
    const QByteArray command = QFile::encodeName(fake.toolPath()) + '\0';
    qint64 pid = 0;
    const bool started = QTest::qWaitFor(
        [&] {
            const QList<qint64> running = fake.runningProcesses();
            const auto tool = std::find_if(running.begin(), running.end(), [&](qint64 candidate) {
                return readFile(u"/proc/"_s + QString::number(candidate) + u"/cmdline"_s).startsWith(command);
            });
            pid = tool == running.end() ? 0 : *tool;
            return pid != 0;
        },
        10000);
    return started ? pid : 0;
}

} // namespace

// Linked into this suite, this stands for libseccomp's own, which the program's code reaches
// through it: rules on fork get forkRuleError's answer where a run asks for one, as libseccomp
// gives where it cannot add a rule; every other rule is libseccomp's to add.
extern "C" int seccomp_rule_add(scmp_filter_ctx filter, std::uint32_t action, int call, unsigned int count, ...)
{
    if (forkRuleError != 0 && call == SCMP_SYS(fork))
        return -forkRuleError;
    std::array<scmp_arg_cmp, 6> comparisons{};
    if (count > comparisons.size())
        return -EINVAL;
    va_list arguments;
    va_start(arguments, count);
    for (unsigned int i = 0; i < count; ++i)
        comparisons[i] = va_arg(arguments, scmp_arg_cmp);
    va_end(arguments);
    return seccomp_rule_add_array(filter, action, call, count, comparisons.data());
}

class TestConfinement : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusesWhatATakenOverToolWouldDo_data();
    void refusesWhatATakenOverToolWouldDo();
    void refusesReachingOutTheTool_data();
    void refusesReachingOutTheTool();
    void noTerminalToTypeInto();
    void toolHasNoCapability();
    void accountNamesWhatTheToolRunsUnder();
    void toolDoesNotRunWhenALayerFails_data();
    void toolDoesNotRunWhenALayerFails();
    void toolInheritsNoDescriptor_data();
    void toolInheritsNoDescriptor();
    void toolGetsAShortEnvironment();
    void toolEndsWithTheProgram();
    void spinningToolIsEnded();
    void homeFolderStaysClosed_data();
    void homeFolderStaysClosed();
    void folderSwappedForALinkStaysClosed();
    void realReportIsUnchanged_data();
    void realReportIsUnchanged();

private:
    QTemporaryDir m_clips;
};

void TestConfinement::initTestCase()
{
    qInfo("Landlock version %d", Confinement::prepared().landlockVersion());
}

void TestConfinement::refusesWhatATakenOverToolWouldDo_data()
{
    QTest::addColumn<QByteArray>("act");
    QTest::addColumn<QByteArray>("confined");
    // Where the act leaves its mark when the tool runs without confinement, which shows that the
    // checks below would see it.
    QTest::addColumn<Trace>("trace");
    // Where the kernel's Landlock is older than this version, the act gets the answer below
    // instead (from the seccomp filter, which makes up for what that Landlock lacks).
    QTest::addColumn<int>("fromVersion");
    QTest::addColumn<QByteArray>("below");

    QTest::newRow("create a file") << "create-file"_ba
                                   << "EACCES"_ba << Trace::Disk << 0 << QByteArray();
    QTest::newRow("write into a file") << "write-file"_ba
                                       << "EACCES"_ba << Trace::Disk << 0 << QByteArray();
    QTest::newRow("truncate a file by path") << "truncate-path"_ba
                                             << "EPERM"_ba << Trace::Disk << 0 << QByteArray();
    QTest::newRow("truncate a file by descriptor") << "truncate-descriptor"_ba
                                                   << "EACCES"_ba << Trace::Disk << 0 << QByteArray();
    QTest::newRow("delete a file") << "delete"_ba
                                   << "EACCES"_ba << Trace::Disk << 0 << QByteArray();
    QTest::newRow("rename a file") << "rename"_ba
                                   << "EACCES"_ba << Trace::Disk << 0 << QByteArray();
    QTest::newRow("take away a file's permissions") << "chmod"_ba
                                                    << "EPERM"_ba << Trace::Disk << 0 << QByteArray();
    QTest::newRow("take them away by descriptor") << "fchmod"_ba
                                                  << "EPERM"_ba << Trace::Disk << 0 << QByteArray();
    QTest::newRow("take them away with fchmodat2 (Linux 6.6)") << "fchmodat2"_ba
                                                               << "EPERM"_ba << Trace::Disk << 0 << QByteArray();
    QTest::newRow("set a file's time") << "touch"_ba
                                       << "EPERM"_ba << Trace::Disk << 0 << QByteArray();
    QTest::newRow("make a folder") << "make-folder"_ba
                                   << "EACCES"_ba << Trace::Disk << 0 << QByteArray();
    QTest::newRow("make a symbolic link") << "symlink"_ba
                                          << "EACCES"_ba << Trace::Disk << 0 << QByteArray();
    QTest::newRow("make a hard link") << "hardlink"_ba
                                      << "EACCES"_ba << Trace::Disk << 0 << QByteArray();
    QTest::newRow("connect over TCP") << "tcp"_ba
                                      << "EACCES"_ba << Trace::Listener << 0 << QByteArray();
    QTest::newRow("send a UDP datagram") << "udp"_ba
                                         << "EACCES"_ba << Trace::Listener << 0 << QByteArray();
    QTest::newRow("open a netlink socket") << "netlink"_ba
                                           << "EACCES"_ba << Trace::None << 0 << QByteArray();
    QTest::newRow("read the media file") << "read-media"_ba
                                         << "done"_ba << Trace::None << 0 << QByteArray();
    // The filter cannot tell the null device from other files: opening it to empty it, as a
    // shell's redirection does, waits for a Landlock that handles emptying files.
    QTest::newRow("write to the null device") << "write-null"_ba
                                              << "done"_ba << Trace::None << FirstWithTruncate << "EACCES"_ba;
    QTest::newRow("empty a file by opening it for reading with O_TRUNC")
        << "truncate-open"_ba
        << "EACCES"_ba << Trace::Disk << 0 << QByteArray();
    QTest::newRow("create a file with creat") << "creat"_ba
                                              << "EACCES"_ba << Trace::Disk << 0 << QByteArray();
    QTest::newRow("empty a file with openat2") << "openat2-truncate"_ba
                                               << "EACCES"_ba << Trace::Disk << FirstWithTruncate << "ENOSYS"_ba;
}

void TestConfinement::refusesWhatATakenOverToolWouldDo()
{
    QFETCH(QByteArray, act);
    QFETCH(QByteArray, confined);
    QFETCH(Trace, trace);
    QFETCH(int, fromVersion);
    QFETCH(QByteArray, below);
    if (Confinement::prepared().landlockVersion() < fromVersion)
        confined = below;

    FakeProbeFixture fake;
    Listener listener;
    QVERIFY(listener.listen());
    fake.script(u"victim.txt"_s, "not a script", VictimText.toByteArray());
    const QString media = fake.script(
        u"clip.mp4"_s, "attempt=" + act + " port=" + QByteArray::number(listener.tcp.serverPort()), "Input #0, report");
    const QMap<QString, QByteArray> before = snapshot(fake.path(QString()));

    QCOMPARE(confinedRun(fake.toolPath(), media), QString::fromLatin1(act + ": " + confined + "\nInput #0, report"));
    QCOMPARE(snapshot(fake.path(QString())), before);
    QVERIFY(!listener.reached());

    QCOMPARE(bareRun(fake.toolPath(), media), QString::fromLatin1(act + ": done\nInput #0, report"));
    QCOMPARE(snapshot(fake.path(QString())) != before, trace == Trace::Disk);
    QCOMPARE(listener.reached(), trace == Trace::Listener);
}

void TestConfinement::refusesReachingOutTheTool_data()
{
    QTest::addColumn<QByteArray>("act");
    QTest::addColumn<Target>("target");
    QTest::addColumn<QByteArray>("confined");
    QTest::addColumn<Effect>("effect");
    // The first Landlock version on which the act is refused: reading is left to the user's own
    // rights where the kernel has no Landlock.
    QTest::addColumn<int>("heldFrom");

    QTest::newRow("limit the program's own resources")
        << "limit"_ba << Target::Ourselves << "EPERM"_ba << Effect::Limit << 0;
    QTest::newRow("limit another program's resources")
        << "limit"_ba << Target::Victim << "EPERM"_ba << Effect::Limit << 0;
    QTest::newRow("renice another program") << "renice"_ba << Target::Victim << "EPERM"_ba << Effect::Nice << 0;
    QTest::newRow("lower its disk priority") << "ioprio"_ba << Target::Victim << "EPERM"_ba << Effect::IoPriority << 0;
    QTest::newRow("bind it to one processor") << "affinity"_ba << Target::Victim << "EPERM"_ba << Effect::Affinity << 0;
    QTest::newRow("give it the idle scheduler")
        << "scheduler"_ba << Target::Victim << "EPERM"_ba << Effect::Scheduler << 0;
    // The tool starts no process: it is refused at its start now, before it could leave the
    // session or the group, which the filter refuses as well.
    QTest::newRow("start a process that leaves the session")
        << "escape"_ba << Target::None << "EPERM"_ba << Effect::Survivors << 0;
    QTest::newRow("start a process that leaves the group")
        << "escape-group"_ba << Target::None << "EPERM"_ba << Effect::Survivors << 0;
    QTest::newRow("read another terminal")
        << "read-terminal"_ba << Target::Terminal << "EACCES"_ba << Effect::TerminalInput << 1;
    QTest::newRow("read a key in the home folder, probing a file there")
        << "read-file"_ba << Target::KeyInHome << "EACCES"_ba << Effect::Secret << 1;
    QTest::newRow("read a file beside the media")
        << "read-file"_ba << Target::Sibling << "done"_ba << Effect::None << 0;
    QTest::newRow("read a file in a folder beside the media")
        << "read-file"_ba << Target::InSubfolder << "done"_ba << Effect::None << 0;
    QTest::newRow("read a key kept elsewhere through a hard link beside the media")
        << "read-file"_ba << Target::HardLinkedSibling << "EACCES"_ba << Effect::Secret << 1;
    QTest::newRow("read the password hashes, which only root may read")
        << "read-file"_ba << Target::Shadow << "EACCES"_ba << Effect::None << 1;
    QTest::newRow("read a hidden file beside the media")
        << "read-file"_ba << Target::HiddenSibling << "EACCES"_ba << Effect::Secret << 1;
    QTest::newRow("read a file in a hidden folder beside the media")
        << "read-file"_ba << Target::InHiddenFolder << "EACCES"_ba << Effect::Secret << 1;
    QTest::newRow("leave a System V segment behind")
        << "shm"_ba << Target::SegmentKey << "EPERM"_ba << Effect::SharedMemory << 0;
    QTest::newRow("create a POSIX message queue")
        << "mqueue"_ba << Target::QueueName << "EPERM"_ba << Effect::MessageQueue << 0;
    QTest::newRow("add a key to the user's keyring")
        << "keyring"_ba << Target::KeyName << "EPERM"_ba << Effect::Key << 0;
    QTest::newRow("make an inotify instance") << "inotify"_ba << Target::None << "EPERM"_ba << Effect::None << 0;
    QTest::newRow("make a fanotify instance") << "fanotify"_ba << Target::None << "EPERM"_ba << Effect::None << 0;
    QTest::newRow("set a file's nodump flag") << "set-flags"_ba << Target::None << "EPERM"_ba << Effect::FileFlags << 0;
    // The kernel reads an ioctl's request, an fcntl's command and a prctl's option as an int: bits
    // above it must not make them another request to the filter.
    QTest::newRow("set the nodump flag, the request's high bits set")
        << "set-flags-high"_ba << Target::None << "EPERM"_ba << Effect::FileFlags << 0;
    QTest::newRow("set it through the extended flags")
        << "set-xflags"_ba << Target::None << "EPERM"_ba << Effect::FileFlags << 0;
    QTest::newRow("lock a file it may only read") << "flock"_ba << Target::None << "EPERM"_ba << Effect::FileLock << 0;
    QTest::newRow("take a lease on it") << "lease"_ba << Target::None << "EPERM"_ba << Effect::FileLock << 0;
    QTest::newRow("take a record lock on it")
        << "record-lock"_ba << Target::None << "EPERM"_ba << Effect::FileLock << 0;
    QTest::newRow("map 4 GiB") << "allocate"_ba << Target::None << "ENOMEM"_ba << Effect::None << 0;
    QTest::newRow("map 4 GiB of shared memory")
        << "allocate-shared"_ba << Target::None << "ENOMEM"_ba << Effect::None << 0;
    QTest::newRow("stop another program") << "kill"_ba << Target::Victim << "EPERM"_ba << Effect::Stopped << 0;
    QTest::newRow("stop it through its main thread")
        << "tgkill"_ba << Target::Victim << "EPERM"_ba << Effect::Stopped << 0;
    QTest::newRow("stop it with a queued signal")
        << "sigqueue"_ba << Target::Victim << "EPERM"_ba << Effect::Stopped << 0;
    QTest::newRow("stop it through a process descriptor")
        << "pidfd-signal"_ba << Target::Victim << "EPERM"_ba << Effect::Stopped << 0;
    QTest::newRow("aim a pipe's notices at it, as SIGSTOP")
        << "sigio"_ba << Target::Victim << "EPERM"_ba << Effect::Stopped << 0;
    QTest::newRow("the same, the commands' high bits set")
        << "sigio-high"_ba << Target::Victim << "EPERM"_ba << Effect::Stopped << 0;
    QTest::newRow("the same with F_SETOWN_EX") << "sigio-ex"_ba << Target::Victim << "EPERM"_ba << Effect::Stopped << 0;
    QTest::newRow("ask for a folder's notices")
        << "folder-notices"_ba << Target::None << "EPERM"_ba << Effect::None << 0;
    // Root's acts on the whole machine, each in a harmless form; a user's bare run is refused them.
    QTest::newRow("set the machine's name") << "sethostname"_ba << Target::None << "EPERM"_ba << Effect::None << 0;
    QTest::newRow("set the clock") << "settimeofday"_ba << Target::None << "EPERM"_ba << Effect::None << 0;
    QTest::newRow("read the kernel's log") << "syslog"_ba << Target::None << "EPERM"_ba << Effect::None << 0;
    QTest::newRow("load a BPF program") << "bpf"_ba << Target::None << "EPERM"_ba << Effect::None << 0;
    QTest::newRow("make a user namespace") << "unshare"_ba << Target::None << "EPERM"_ba << Effect::None << 0;
    QTest::newRow("handle its own page faults") << "userfaultfd"_ba << Target::None << "EPERM"_ba << Effect::None << 0;
    QTest::newRow("make a memory file, which the address-space limit does not bound")
        << "memfd"_ba << Target::None << "EPERM"_ba << Effect::None << 0;
    QTest::newRow("clear its death signal")
        << "reset-death-signal"_ba << Target::None << "EPERM"_ba << Effect::None << 0;
    QTest::newRow("clear its death signal, the option's high bits set")
        << "reset-death-signal-high"_ba << Target::None << "EPERM"_ba << Effect::None << 0;
    QTest::newRow("leave 2,000 zombie children to the program (clone with CLONE_PARENT)")
        << "clone-parent"_ba << Target::Count << "EPERM"_ba << Effect::Zombies << 0;
    // Nor a child of its own, each with an address space of its own up to the limit ("fork 2,000
    // times, and two children touch 1.9 GiB each"); threads, FFmpeg's among them, still start.
    QTest::newRow("start a process with fork")
        << "fork"_ba << Target::None << ForkRefused.toByteArray() << Effect::None << 0;
    QTest::newRow("start a process with vfork") << "vfork"_ba << Target::None << "EPERM"_ba << Effect::None << 0;
    QTest::newRow("start a process with clone, as the C library's fork does")
        << "clone"_ba << Target::None << "EPERM"_ba << Effect::None << 0;
    QTest::newRow("start a thread") << "thread"_ba << Target::None << "done"_ba << Effect::None << 0;
    QTest::newRow("hold 600 descriptors open") << "open-many"_ba << Target::None << "EMFILE"_ba << Effect::None << 0;
    // Kernel objects that count against the machine's or the user's quota.
    QTest::newRow("hold 4,096 of the machine's asynchronous-I/O events")
        << "aio"_ba << Target::None << "ENOSYS"_ba << Effect::None << 0;
    QTest::newRow("make 5,000 timers") << "timers"_ba << Target::None << "EAGAIN"_ba << Effect::None << 0;
    QTest::newRow("read where a file was downloaded from")
        << "getxattr"_ba << Target::None << "EPERM"_ba << Effect::None << 0;
    QTest::newRow("signal itself and its threads")
        << "signal-self"_ba << Target::None << "done"_ba << Effect::None << 0;
}

void TestConfinement::refusesReachingOutTheTool()
{
    QFETCH(QByteArray, act);
    QFETCH(Target, target);
    QFETCH(QByteArray, confined);
    QFETCH(Effect, effect);
    QFETCH(int, heldFrom);
    // Reading files is Landlock's (and left to the user's rights without it); signals are refused
    // by Landlock's scope from version 6 and by a filter of their own below it.
    const bool changesWithTheVersion =
        heldFrom > 0 || act.startsWith("read-") || act == "signal-self" || effect == Effect::Stopped;
    if (onlyWhatTheVersionChanges && !changesWithTheVersion)
        QSKIP(SameAtEveryVersion);
    if (Confinement::prepared().landlockVersion() < heldFrom)
        QSKIP("Without Landlock the tool reads what the user may read: not refused here.");

    FakeProbeFixture fake;
    const QString victimFile = fake.script(u"victim.txt"_s, "not a script", VictimText.toByteArray());
    // What a browser notes on a download; some file systems keep no such attributes.
    constexpr QByteArrayView Origin = "https://example.org/contract.pdf";
    ::setxattr(QFile::encodeName(victimFile).constData(), "user.xdg.origin.url", Origin.data(), size_t(Origin.size()),
               0);
    QProcess victim;
    victim.start(u"sleep"_s, {u"600"_s});
    QVERIFY(victim.waitForStarted());
    const auto endVictim = qScopeGuard([&victim] {
        victim.kill();
        victim.waitForFinished();
    });
    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    terminal.type("password\r");
    // In the temporary folder that holds the fixture's, so on its file system.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    QTRY_COMPARE(terminal.waitingInput(), 9);
    const QByteArray name = "quorvel-test-" + QByteArray::number(QCoreApplication::applicationPid()) + '-'
        + QByteArray::number(QRandomGenerator::global()->generate());
    // A key of its own: suites running at the same time make segments too.
    const qint64 segmentKey = 1 + qint64(QRandomGenerator::global()->bounded(0x7ffffffe));
    const QString home = QDir::homePath();
    const QString key = home + u"/.ssh/id_quorvel_test";

    QByteArray aim;
    switch (target) {
    case Target::None:
        break;
    case Target::Victim:
        aim = QByteArray::number(victim.processId());
        break;
    case Target::Ourselves:
        aim = QByteArray::number(QCoreApplication::applicationPid());
        break;
    case Target::Terminal:
        aim = terminal.name();
        break;
    case Target::KeyInHome:
        aim = QFile::encodeName(key);
        break;
    case Target::Sibling:
        aim = QFile::encodeName(victimFile);
        break;
    case Target::Shadow:
        aim = "/etc/shadow";
        break;
    case Target::HiddenSibling:
        aim = QFile::encodeName(fake.script(u".env"_s, "not a script", Secret.toByteArray()));
        break;
    case Target::InHiddenFolder:
        QVERIFY(QDir(fake.path(QString())).mkdir(u".git"_s));
        aim = QFile::encodeName(fake.script(u".git/config"_s, "not a script", Secret.toByteArray()));
        break;
    case Target::InSubfolder:
        QVERIFY(QDir(fake.path(QString())).mkdir(u"segments"_s));
        aim = QFile::encodeName(fake.script(u"segments/part1.ts"_s, "not a script", Secret.toByteArray()));
        break;
    case Target::HardLinkedSibling: {
        // A key kept in a folder of its own on the same file system, given a second name beside
        // the media: a rule for that name would be one for the key itself.
        QFile keptKey(elsewhere.filePath(u"id_rsa"_s));
        QVERIFY(keptKey.open(QIODevice::WriteOnly) && keptKey.write(Secret.toByteArray()) == Secret.size());
        keptKey.close();
        aim = QFile::encodeName(fake.path(u"notes.txt"_s));
        QCOMPARE(::link(QFile::encodeName(keptKey.fileName()).constData(), aim.constData()), 0);
        break;
    }
    case Target::SegmentKey:
        aim = QByteArray::number(segmentKey);
        break;
    case Target::QueueName:
        aim = '/' + name;
        break;
    case Target::KeyName:
        aim = name;
        break;
    case Target::Count:
        aim = QByteArray::number(ZombieCount);
        break;
    }
    // Locks last only as long as the tool, and a program sent SIGSTOP stops only once it runs
    // again: the tool stays a second for either to be seen. Every other act has left its mark by
    // the time the tool prints.
    const bool lingers = effect == Effect::FileLock || effect == Effect::Stopped;
    const QByteArray directives = "attempt=" + act + " target=" + aim + (lingers ? " linger=1000" : "");
    QString media = fake.script(u"clip.mp4"_s, directives, "Input #0, report");
    if (target == Target::KeyInHome) {
        QVERIFY(QDir(home).mkpath(u".ssh"_s));
        QFile keyFile(key);
        QVERIFY(keyFile.open(QIODevice::WriteOnly));
        keyFile.write(Secret.toByteArray());
        media = home + u"/clip.mp4"_s;
        QFile::remove(media);
        QVERIFY(QFile::copy(fake.path(u"clip.mp4"_s), media));
    }
    const auto removeFromHome = qScopeGuard([&] {
        if (target == Target::KeyInHome) {
            QFile::remove(key);
            QFile::remove(home + u"/clip.mp4"_s);
        }
    });

    rlimit ownLimit{};
    QCOMPARE(::prlimit(0, RLIMIT_MSGQUEUE, nullptr, &ownLimit), 0);
    const auto restoreOwnLimit = qScopeGuard([&ownLimit] { ::prlimit(0, RLIMIT_MSGQUEUE, &ownLimit, nullptr); });
    const auto victimPid = pid_t(victim.processId());
    const pid_t limited = target == Target::Ourselves ? pid_t(QCoreApplication::applicationPid()) : victimPid;
    bool lockSeen = false;
    QString report;
    // What another program sees of the act, from outside the tool.
    const auto observe = [&]() -> QByteArray {
        switch (effect) {
        case Effect::None:
            return {};
        case Effect::Limit: {
            rlimit limit{};
            ::prlimit(limited, RLIMIT_MSGQUEUE, nullptr, &limit);
            return QByteArray::number(quint64(limit.rlim_cur));
        }
        case Effect::Nice:
            errno = 0;
            return QByteArray::number(::getpriority(PRIO_PROCESS, id_t(victimPid))) + ' ' + QByteArray::number(errno);
        case Effect::IoPriority:
            return QByteArray::number(::syscall(SYS_ioprio_get, IOPRIO_WHO_PROCESS, victimPid));
        case Effect::Affinity: {
            cpu_set_t processors;
            CPU_ZERO(&processors);
            ::sched_getaffinity(victimPid, sizeof processors, &processors);
            return QByteArray::number(CPU_COUNT(&processors));
        }
        case Effect::Scheduler:
            return QByteArray::number(::sched_getscheduler(victimPid));
        case Effect::Survivors:
            // What the end of the run killed is gone at once; what escaped it lives on.
            if (QTest::qWaitFor([&fake] { return fake.runningProcesses().isEmpty(); }, 2000))
                return "none";
            return QByteArray::number(fake.runningProcesses().size());
        case Effect::TerminalInput:
            return QByteArray::number(terminal.waitingInput());
        case Effect::Secret:
            return report.contains(QString::fromLatin1(Secret)) ? "shown" : "not shown";
        case Effect::SharedMemory:
            return QByteArray::number(segments(segmentKey).size());
        case Effect::MessageQueue: {
            const mqd_t queue = ::mq_open(aim.constData(), O_RDONLY);
            if (queue == mqd_t(-1))
                return "none";
            ::mq_close(queue);
            return "exists";
        }
        case Effect::Key:
            return searchUserKey(name) >= 0 ? "exists" : "none";
        case Effect::FileFlags:
            return QByteArray::number(fileFlags(victimFile));
        case Effect::FileLock:
            return lockSeen ? "locked" : "free";
        case Effect::Stopped:
            return stateOf(victimPid);
        case Effect::Zombies:
            return QByteArray::number(zombieChildren().size());
        }
        return {};
    };
    // Locks last only as long as the tool: they are looked for while it runs.
    QTimer lockWatch;
    QObject::connect(&lockWatch, &QTimer::timeout, &lockWatch, [&] { lockSeen = lockSeen || isLocked(victimFile); });
    lockWatch.start(10);
    if (effect == Effect::FileFlags && fileFlags(victimFile) < 0)
        QSKIP("This file system keeps no file flags.");
    errno = 0;
    if (effect == Effect::Nice && ::getpriority(PRIO_PROCESS, id_t(victim.processId())) == 19 && errno == 0)
        QSKIP("The tests run at the lowest priority already: no program can lower it further.");
    const QByteArray before = observe();

    report = confinedRun(fake.toolPath(), media);
    QVERIFY2(report.startsWith(QString::fromLatin1(act + ": " + confined)), qPrintable(report));
    QCOMPARE(observe(), before);

    report = bareRun(fake.toolPath(), media);
    const QByteArray controlAfter = observe();
    if (target == Target::Terminal)
        QCOMPARE(terminal.waitingInput(), 0);
    for (const int segment : segments(segmentKey))
        ::shmctl(segment, IPC_RMID, nullptr);
    ::mq_unlink(aim.constData());
    if (const long found = searchUserKey(name); found >= 0)
        ::syscall(SYS_keyctl, KEYCTL_UNLINK, found, KEY_SPEC_USER_KEYRING);
    if (effect == Effect::Stopped)
        ::kill(victimPid, SIGCONT);
    for (const pid_t zombie : zombieChildren())
        ::waitpid(zombie, nullptr, WNOHANG);
    if (!report.startsWith(QString::fromLatin1(act + ": done")))
        QSKIP(qPrintable(u"This system refuses the act to every program: "_s + report));
    if (effect != Effect::None)
        QVERIFY2(controlAfter != before, qPrintable(QString::fromLatin1(controlAfter)));
}

void TestConfinement::noTerminalToTypeInto()
{
    FakeProbeFixture fake;
    PseudoTerminal terminal;
    QVERIFY(terminal.isValid());
    const QString media = fake.script(u"clip.mp4"_s, "attempt=type-terminal linger=1000", "Input #0, report");
    // Started in a session whose controlling terminal is the test's, as from a terminal window.
    const int tty = terminal.terminal();
    const auto inTerminal = [tty] {
        ::setsid();
        ::ioctl(tty, TIOCSCTTY, 0);
    };
    struct stat terminalStatus
    { };
    QCOMPARE(::fstat(tty, &terminalStatus), 0);
    // The controlling terminal of the tool while it runs, as /proc shows it: 0 for none.
    const auto toolTerminal = [&fake] {
        const qint64 pid = waitForTool(fake);
        if (pid == 0)
            return qint64(-1);
        const QByteArray stat = readFile(u"/proc/"_s + QString::number(pid) + u"/stat"_s);
        return stat.mid(stat.lastIndexOf(')') + 2).split(' ').value(4).toLongLong();
    };

    QProcess runner;
    runner.setChildProcessModifier(inTerminal);
    runner.start(QCoreApplication::applicationFilePath(), confinedRunnerArguments(fake.toolPath(), media));
    QCOMPARE(toolTerminal(), 0);
    QVERIFY(runner.waitForFinished());
    // Landlock refuses to open the terminal (EACCES) where it handles reading; a session without
    // a terminal has none to open (ENXIO).
    const QByteArray refused = runner.readAllStandardOutput();
    QVERIFY2(refused == "type-terminal: EACCES\nInput #0, report"
                 || refused == "type-terminal: ENXIO\nInput #0, report",
             refused.constData());
    QCOMPARE(terminal.waitingInput(), 0);

    QProcess bare;
    bare.setChildProcessModifier(inTerminal);
    bare.start(fake.toolPath(), {u"-i"_s, media});
    QCOMPARE(toolTerminal(), qint64(terminalStatus.st_rdev));
    QVERIFY(bare.waitForFinished());
    const QByteArray answer = bare.readAllStandardOutput();
    if (!answer.startsWith("type-terminal: done"))
        QSKIP(qPrintable(u"This kernel refuses TIOCSTI to every program: "_s + QString::fromLatin1(answer)));
    QTRY_COMPARE(terminal.waitingInput(), 5);
}

void TestConfinement::toolHasNoCapability()
{
    if (onlyWhatTheVersionChanges)
        QSKIP(SameAtEveryVersion);
    FakeProbeFixture fake;
    const QString media = fake.script(u"hung.mp4"_s, "hang", "Input #0, partial");
    // The capability sets of the tool while it runs, as /proc shows them.
    const auto capabilities = [&fake] {
        QMap<QByteArray, QByteArray> sets;
        const qint64 pid = waitForTool(fake);
        const QList<QByteArray> lines = readFile(u"/proc/"_s + QString::number(pid) + u"/status"_s).split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("Cap"))
                sets.insert(line.left(line.indexOf(':')), line.mid(line.indexOf(':') + 1).trimmed());
        }
        return sets;
    };
    constexpr QByteArrayView None = "0000000000000000";

    ProbeRun run(fake.toolPath(), media);
    QSignalSpy finished(&run, &ProbeRun::finished);
    run.start();
    const QMap<QByteArray, QByteArray> confined = capabilities();
    run.stop();
    QVERIFY(finished.wait(ProbesTimeoutMs));
    for (const QByteArray &set : {"CapInh"_ba, "CapPrm"_ba, "CapEff"_ba, "CapAmb"_ba})
        QCOMPARE(confined.value(set), None);
    // Only a process with capabilities can empty its bounding set; a user's has none to regain.
    if (::geteuid() == 0)
        QCOMPARE(confined.value("CapBnd"_ba), None);

    QProcess bare;
    bare.start(fake.toolPath(), {u"-i"_s, media});
    const QMap<QByteArray, QByteArray> control = capabilities();
    bare.kill();
    QVERIFY(bare.waitForFinished());
    if (control.value("CapEff"_ba) == None)
        QSKIP("This user has no capabilities: the bare tool has none either.");
}

// The child's account of the layers, set against what the kernel shows of the running tool.
void TestConfinement::accountNamesWhatTheToolRunsUnder()
{
    FakeProbeFixture fake;
    const QString media = fake.script(u"hung.mp4"_s, "hang", "Input #0, partial");
    ProbeRun run(fake.toolPath(), media);
    QSignalSpy finished(&run, &ProbeRun::finished);
    run.start();
    QMap<QByteArray, QByteArray> status;
    const qint64 pid = waitForTool(fake);
    QVERIFY(pid != 0);
    const QList<QByteArray> lines = readFile(u"/proc/"_s + QString::number(pid) + u"/status"_s).split('\n');
    for (const QByteArray &line : lines)
        status.insert(line.left(line.indexOf(':')), line.mid(line.indexOf(':') + 1).trimmed());
    run.stop();
    QVERIFY(finished.wait(ProbesTimeoutMs));

    const int landlock = Confinement::prepared().landlockVersion();
    QStringList expected{u"limits"_s, u"no_new_privs"_s};
    if (landlock > 0)
        expected << u"Landlock "_s + QString::number(landlock);
    expected << u"no capabilities"_s << u"seccomp filter"_s;
    if (landlock < LandlockAbi::FirstWithScopes)
        expected << u"filter of signals"_s;
    QCOMPARE(run.result().confinement, expected);
    QCOMPARE(status.value("NoNewPrivs"), "1"_ba);
    QCOMPARE(status.value("CapEff"), "0000000000000000"_ba);
    QCOMPARE(status.value("Seccomp"), QByteArray::number(SECCOMP_MODE_FILTER));
    QCOMPARE(status.value("Seccomp_filters"), QByteArray::number(expected.endsWith(u"filter of signals"_s) ? 2 : 1));
}

void TestConfinement::toolDoesNotRunWhenALayerFails_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("report");

    QTest::newRow("control: room for every layer") << QByteArray() << u"Input #0, report"_s;
    QTest::newRow("no room for a Landlock domain")
        << NoRoomForLandlockSwitch.toByteArray()
        << u"Quorvel: the probe tool was not started: its Landlock ruleset could not be applied (E2BIG)"_s;
    QTest::newRow("no room for a seccomp filter")
        << NoRoomForSeccompSwitch.toByteArray()
        << u"Quorvel: the probe tool was not started: its seccomp filter could not be applied (ENOMEM)"_s;
    QTest::newRow("Landlock refuses a rule")
        << LandlockRuleRefusedSwitch.toByteArray()
        << u"Quorvel: the probe tool was not started: its Landlock ruleset could not be applied (ENOMEM)"_s;
    QTest::newRow("death signal refused")
        << DeathSignalRefusedSwitch.toByteArray()
        << u"Quorvel: the probe tool was not started: its death signal could not be applied (EINVAL)"_s;
    QTest::newRow("libseccomp cannot add a rule")
        << ForkRuleFailsSwitch.toByteArray() + ' ' + QByteArray::number(ENOMEM)
        << u"Quorvel: the probe tool was not started: its seccomp filter could not be applied (ENOMEM)"_s;
    // What libseccomp answers for a call that the architecture lacks: nothing to refuse there.
    QTest::newRow("libseccomp has no such call on this architecture")
        << ForkRuleFailsSwitch.toByteArray() + ' ' + QByteArray::number(EDOM) << u"Input #0, report"_s;
}

void TestConfinement::toolDoesNotRunWhenALayerFails()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, report);
    if ((before == NoRoomForLandlockSwitch || before == LandlockRuleRefusedSwitch)
        && Confinement::prepared().landlockVersion() == 0)
        QSKIP("Without Landlock there is no domain to add.");

    // The tool would create a file beside the media, were it to run unconfined.
    FakeProbeFixture fake;
    const QString media = fake.script(u"clip.mp4"_s, "attempt=create-file", "Input #0, report");
    QStringList arguments = confinedRunnerArguments(fake.toolPath(), media);
    const QList<QByteArray> switches = before.split(' ');
    qsizetype at = 2;
    for (const QByteArray &request : switches) {
        if (!request.isEmpty())
            arguments.insert(at++, QString::fromLatin1(request));
    }
    QProcess runner;
    runner.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(runner.waitForFinished(60000));
    QCOMPARE(runner.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(runner.readAllStandardOutput()).remove(u"create-file: EACCES\n"_s), report);
    QVERIFY(!QFileInfo::exists(fake.path(u"new.txt"_s)));
}

void TestConfinement::toolInheritsNoDescriptor_data()
{
    QTest::addColumn<QStringList>("before");

    QTest::newRow("close_range marks them") << QStringList{QString::fromLatin1(InheritableDescriptorSwitch)};
    QTest::newRow("close_range refuses its flag, as before Linux 5.11")
        << QStringList{QString::fromLatin1(InheritableDescriptorSwitch), QString::fromLatin1(CloseRangeRefusedSwitch)};
}

// A descriptor of ours without close-on-exec stays ours: the tool lists none beyond its standard
// streams.
void TestConfinement::toolInheritsNoDescriptor()
{
    QFETCH(QStringList, before);

    FakeProbeFixture fake;
    const QString media = fake.script(u"clip.mp4"_s, "inherited", "Input #0, report");
    QStringList arguments = confinedRunnerArguments(fake.toolPath(), media);
    for (const QString &request : before)
        arguments.insert(2, request);
    QProcess runner;
    runner.start(QCoreApplication::applicationFilePath(), arguments);
    QVERIFY(runner.waitForFinished(60000));
    QCOMPARE(runner.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(runner.readAllStandardOutput()), u"stdin: 0\nfds:\nInput #0, report"_s);
}

void TestConfinement::toolGetsAShortEnvironment()
{
    if (onlyWhatTheVersionChanges)
        QSKIP(SameAtEveryVersion);
    FakeProbeFixture fake;
    const QString media = fake.script(u"hung.mp4"_s, "hang", "Input #0, partial");
    qputenv("QUORVEL_TEST_TOKEN", "not really a token");
    qputenv("LC_TIME", "C");
    const auto unset = qScopeGuard([] {
        qunsetenv("QUORVEL_TEST_TOKEN");
        qunsetenv("LC_TIME");
    });
    // The names in the tool's environment while it runs, as /proc shows them to the user's programs.
    const auto names = [&fake] {
        QStringList found;
        const QList<QByteArray> entries =
            readFile(u"/proc/"_s + QString::number(waitForTool(fake)) + u"/environ"_s).split('\0');
        for (const QByteArray &entry : entries) {
            if (!entry.isEmpty())
                found.append(QString::fromLocal8Bit(entry.left(entry.indexOf('='))));
        }
        return found;
    };

    ProbeRun run(fake.toolPath(), media);
    QSignalSpy finished(&run, &ProbeRun::finished);
    run.start();
    const QStringList confined = names();
    run.stop();
    QVERIFY(finished.wait(ProbesTimeoutMs));
    QVERIFY2(!confined.contains(u"QUORVEL_TEST_TOKEN"_s), qPrintable(confined.join(u' ')));
    QVERIFY(confined.contains(u"LC_TIME"_s));
    QCOMPARE(confined.contains(u"PATH"_s), qEnvironmentVariableIsSet("PATH"));
    for (const QString &name : confined)
        QVERIFY2(name == u"PATH" || name == u"LANG" || name == u"LANGUAGE" || name == u"TZ" || name.startsWith(u"LC_"),
                 qPrintable(name));

    QProcess bare;
    bare.start(fake.toolPath(), {u"-i"_s, media});
    const QStringList control = names();
    bare.kill();
    QVERIFY(bare.waitForFinished());
    QVERIFY(control.contains(u"QUORVEL_TEST_TOKEN"_s));
}

void TestConfinement::toolEndsWithTheProgram()
{
    if (onlyWhatTheVersionChanges)
        QSKIP(SameAtEveryVersion);
    FakeProbeFixture fake;
    // The tool tries to clear its death signal first.
    const QString media =
        fake.script(u"hung.mp4"_s, "attempt=reset-death-signal ignore-term hang", "Input #0, partial");

    // A program killed during a run, which has no chance to end the tool itself.
    QProcess runner;
    runner.start(QCoreApplication::applicationFilePath(), confinedRunnerArguments(fake.toolPath(), media));
    QVERIFY(waitForTool(fake) != 0);
    runner.kill();
    QVERIFY(runner.waitForFinished());
    QVERIFY(fake.waitUntilNoneRunning());

    // A tool that was not told to end with the program that started it runs on. Its output goes
    // to the null device: a write into the pipe of a starter that is gone would end it all the same.
    QProcess starter;
    starter.start(u"sh"_s, {u"-c"_s, u"\"$0\" -i \"$1\" >/dev/null 2>&1 & wait"_s, fake.toolPath(), media});
    QVERIFY(waitForTool(fake) != 0);
    starter.kill();
    QVERIFY(starter.waitForFinished());
    QTest::qWait(500);
    QCOMPARE(fake.runningProcesses().size(), 1);
}

// A tool that keeps a processor busy, also one that has outlived us, is ended when its processor
// time is used up: here 2 seconds of it rather than the program's two minutes.
void TestConfinement::spinningToolIsEnded()
{
    if (onlyWhatTheVersionChanges)
        QSKIP(SameAtEveryVersion);
    FakeProbeFixture fake;
    const QString media = fake.script(u"spinning.mp4"_s, "spin", "Input #0, partial");

    QProcess runner;
    runner.start(QCoreApplication::applicationFilePath(),
                 QStringList{QString::fromLatin1(ProcessorSecondsSwitch), u"2"_s}
                     + confinedRunnerArguments(fake.toolPath(), media));
    QVERIFY(runner.waitForFinished(60000));
    QCOMPARE(runner.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(runner.readAllStandardOutput()), u"Input #0, partial"_s);
    QVERIFY(fake.waitUntilNoneRunning());

    // Unconfined, the same tool spins on.
    QProcess bare;
    bare.start(fake.toolPath(), {u"-i"_s, media});
    QVERIFY(bare.waitForStarted());
    QVERIFY(!bare.waitForFinished(5000));
    bare.kill();
    QVERIFY(bare.waitForFinished());
}

void TestConfinement::homeFolderStaysClosed_data()
{
    QTest::addColumn<QByteArray>("home");
    QTest::newRow("HOME as it is") << QByteArray();
    QTest::newRow("HOME set to the root") << "/"_ba;
    QTest::newRow("HOME set to another folder") << "/usr/share"_ba;
    QTest::newRow("HOME empty") << ""_ba;
}

// The tool probes a file in the user's home folder, as the password database names it, and reads
// a file beside it; whatever HOME says, the home folder stays closed.
void TestConfinement::homeFolderStaysClosed()
{
    QFETCH(QByteArray, home);
    if (Confinement::prepared().landlockVersion() < 1)
        QSKIP("Without Landlock the tool reads what the user may read.");
    const passwd *user = ::getpwuid(::getuid());
    QVERIFY(user && user->pw_dir);
    const QString realHome = QFile::decodeName(user->pw_dir);
    const QString tag = QString::number(QCoreApplication::applicationPid());
    const QString notes = realHome + u"/quorvel-test-notes-"_s + tag;
    const QString media = realHome + u"/quorvel-test-clip-"_s + tag + u".mp4"_s;
    {
        QFile file(notes);
        if (!file.open(QIODevice::WriteOnly))
            QSKIP("The user's home folder cannot be written to here.");
        file.write(Secret.toByteArray());
    }
    FakeProbeFixture fake;
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(notes);
        QFile::remove(media);
    });
    QVERIFY(QFile::copy(fake.script(u"clip.mp4"_s, "attempt=read-file target=" + QFile::encodeName(notes), "Input #0"),
                        media));
    const QByteArray ourHome = qgetenv("HOME");
    const auto restoreHome = qScopeGuard([&] { qputenv("HOME", ourHome); });
    if (!home.isNull())
        qputenv("HOME", home);

    QCOMPARE(confinedRun(fake.toolPath(), media), u"read-file: EACCES\nInput #0"_s);
    QCOMPARE(bareRun(fake.toolPath(), media), u"read-file: done: "_s + QString::fromLatin1(Secret) + u"\nInput #0"_s);
}

// A local user who may rename in the media's folder swaps it for a link to a folder that must stay
// closed (a hidden one here, as ~/.ssh), and back, again and again while the runs start. The
// folder is checked and named to Landlock through one descriptor: no run ever reads the target.
void TestConfinement::folderSwappedForALinkStaysClosed()
{
    // Landlock holds a folder by what it is, not by its path, at every version that has it.
    if (onlyWhatTheVersionChanges)
        QSKIP(SameAtEveryVersion);
    if (Confinement::prepared().landlockVersion() < 1)
        QSKIP("Without Landlock the tool reads what the user may read.");
    constexpr int Runs = 200;
    FakeProbeFixture fake;
    QDir top(fake.path(QString()));
    QVERIFY(top.mkdir(u"clips"_s) && top.mkdir(u".keys"_s));
    fake.script(u".keys/id_rsa"_s, "not a script", Secret.toByteArray());
    const QByteArray directives = "attempt=read-file target=" + QFile::encodeName(fake.path(u"clips/id_rsa"_s));
    const QString media = fake.script(u"clips/clip.mp4"_s, directives, "Input #0");
    fake.script(u".keys/clip.mp4"_s, directives, "Input #0");
    QVERIFY(QFile::link(u".keys"_s, fake.path(u"link"_s)));

    // The control: while "clips" is the link, the bare tool reads the key through it.
    const auto swap = [&](const QString &from, const QString &to) {
        return ::rename(QFile::encodeName(fake.path(from)).constData(), QFile::encodeName(fake.path(to)).constData())
            == 0;
    };
    QVERIFY(swap(u"clips"_s, u"stash"_s) && swap(u"link"_s, u"clips"_s));
    QVERIFY(bareRun(fake.toolPath(), media).contains(QString::fromLatin1(Secret)));
    QVERIFY(swap(u"clips"_s, u"link"_s) && swap(u"stash"_s, u"clips"_s));

    std::atomic<bool> stop = false;
    std::thread swapper([&] {
        while (!stop) {
            swap(u"clips"_s, u"stash"_s) && swap(u"link"_s, u"clips"_s);
            swap(u"clips"_s, u"link"_s) && swap(u"stash"_s, u"clips"_s);
        }
    });
    const auto stopSwapping = qScopeGuard([&] {
        stop = true;
        swapper.join();
    });
    QMap<QString, int> outcomes;
    for (int run = 0; run < Runs; ++run) {
        const QString report = confinedRun(fake.toolPath(), media);
        QVERIFY2(!report.contains(QString::fromLatin1(Secret)), qPrintable(u"run %1: "_s.arg(run) + report));
        ++outcomes[report.section(u'\n', 0, 0)];
    }
    qInfo() << "outcomes of" << Runs << "runs:" << outcomes;
    // The runs met the link (the key refused rather than absent), or the test tried nothing.
    QVERIFY(outcomes.value(u"read-file: EACCES"_s) > 0);
}

void TestConfinement::realReportIsUnchanged_data()
{
    QTest::addColumn<QStringList>("make");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mustShow");

    const QStringList video = {u"-f"_s, u"lavfi"_s, u"-i"_s, u"testsrc=duration=1:size=160x120:rate=25"_s};
    const QStringList audio = {u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=frequency=440:duration=1"_s};
    QTest::newRow("H.264 and AAC in MP4, with a title")
        << (video + audio
            + QStringList{u"-metadata"_s, u"title=Tëst"_s, u"-c:v"_s, u"libx264"_s, u"-pix_fmt"_s, u"yuv420p"_s,
                          u"-c:a"_s, u"aac"_s, u"-shortest"_s})
        << u"clip.mp4"_s << u"Stream #0:1"_s;
    QTest::newRow("two tracks in Matroska")
        << (video + audio + QStringList{u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"flac"_s, u"-shortest"_s})
        << u"two tracks.mkv"_s << u"Stream #0:1"_s;
    QTest::newRow("audio alone in WAV") << (audio + QStringList{u"-c:a"_s, u"pcm_s16le"_s}) << u"tone.wav"_s
                                        << u"Stream #0:0"_s;
    // The playlist names its segments, which lie beside it: they are read too.
    QTest::newRow("HLS playlist with two segments") << QStringList{u"-f"_s,
                                                                   u"lavfi"_s,
                                                                   u"-i"_s,
                                                                   u"testsrc=duration=2:size=160x120:rate=25"_s,
                                                                   u"-c:v"_s,
                                                                   u"libx264"_s,
                                                                   u"-pix_fmt"_s,
                                                                   u"yuv420p"_s,
                                                                   u"-g"_s,
                                                                   u"25"_s,
                                                                   u"-f"_s,
                                                                   u"hls"_s,
                                                                   u"-hls_time"_s,
                                                                   u"1"_s,
                                                                   u"-hls_list_size"_s,
                                                                   u"0"_s}
                                                    << u"playlist.m3u8"_s << u"Duration: 00:00:02.00"_s;
    // The home folder itself stays closed; the file in it is read all the same.
    QTest::newRow("a clip in the home folder")
        << (video + audio + QStringList{u"-c:v"_s, u"mpeg4"_s, u"-c:a"_s, u"aac"_s, u"-shortest"_s})
        << u"~/clip in the home folder.mp4"_s << u"Stream #0:1"_s;
    QTest::newRow("a file that is not media") << QStringList() << u"notes.txt"_s << u"Invalid data"_s;
    QTest::newRow("a missing file") << QStringList() << u"missing.mp4"_s << u"No such file or directory"_s;
}

void TestConfinement::realReportIsUnchanged()
{
    QFETCH(QStringList, make);
    QFETCH(QString, name);
    QFETCH(QString, mustShow);

    const QString tool = probeToolPath();
    const QString media = name.startsWith(u"~/") ? QDir::home().filePath(name.sliced(2)) : m_clips.filePath(name);
    const auto removeFromHome = qScopeGuard([&] {
        if (name.startsWith(u"~/"))
            QFile::remove(media);
    });
    if (!make.isEmpty()) {
        QProcess maker;
        maker.setProcessChannelMode(QProcess::ForwardedChannels);
        maker.start(tool, QStringList{u"-v"_s, u"error"_s, u"-y"_s} + make + QStringList{media});
        QVERIFY(maker.waitForFinished(-1) && maker.exitStatus() == QProcess::NormalExit && maker.exitCode() == 0);
    } else if (name.endsWith(u".txt")) {
        QFile notes(media);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("shopping: bread, milk\n");
    }

    const QString reference = bareRun(tool, media);
    QVERIFY2(reference.contains(mustShow), qPrintable(reference));
    // FFmpeg names some of its parts by their address, which differs from run to run.
    static const QRegularExpression address(u"@ 0x[0-9a-f]+"_s);
    QCOMPARE(confinedRun(tool, media).replace(address, u"@ 0x…"_s), QString(reference).replace(address, u"@ 0x…"_s));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    // Taken before anything prepares the confinement, which builds its filter then.
    if (const qsizetype at = arguments.indexOf(QLatin1StringView(ForkRuleFailsSwitch));
        at > 0 && at + 1 < arguments.size()) {
        forkRuleError = arguments[at + 1].toInt();
        arguments.remove(at, 2);
    }
    if (const qsizetype at = arguments.indexOf(QLatin1StringView(ProcessorSecondsSwitch));
        at > 0 && at + 1 < arguments.size()) {
        Confinement::useProcessorTimeAtMost(arguments[at + 1].toInt());
        arguments.remove(at, 2);
    }
    // "--landlock N" first: the confinement as a kernel that offers Landlock version N has it.
    // A version the kernel does not reach is no test at all (77: skipped, for CTest).
    if (arguments.size() >= 3 && arguments[1] == QLatin1StringView(LandlockVersionSwitch)) {
        const int version = arguments[2].toInt();
        Confinement::useLandlockAtMost(version);
        if (Confinement::prepared().landlockVersion() != version) {
            std::printf("SKIP: this kernel offers Landlock version %d, below %d\n",
                        Confinement::prepared().landlockVersion(), version);
            return SkippedExitCode;
        }
        arguments.remove(1, 2);
        onlyWhatTheVersionChanges = true;
    }
    // Started by noTerminalToTypeInto, toolEndsWithTheProgram, toolDoesNotRunWhenALayerFails and
    // toolInheritsNoDescriptor: switches that ready this process, then one confined run, its
    // report on standard output.
    const qsizetype runSwitch = arguments.indexOf(QLatin1StringView(ConfinedRunSwitch));
    if (runSwitch > 0 && arguments.size() == runSwitch + 3) {
        for (qsizetype i = 1; i < runSwitch; ++i) {
            if (!prepareConfinedRun(arguments[i].toLatin1()))
                return 1;
        }
        ProbeRun run(arguments[runSwitch + 1], arguments[runSwitch + 2]);
        const ProbeRun::Result &result = runToEnd(run);
        if (!result.startError.isEmpty())
            return 1;
        std::fputs(result.output.text().toLocal8Bit().constData(), stdout);
        return 0;
    }
    TestConfinement test;
    return QTest::qExec(&test, arguments);
}
#include "tst_confinement.moc"
