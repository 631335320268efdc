#include "confinement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

using namespace LandlockAbi;

long landlockCreateRuleset(const RulesetAttr *attr, unsigned size, std::uint32_t flags)
{
    return ::syscall(SYS_landlock_create_ruleset, attr, size, flags);
}

long landlockAddRule(int ruleset, int type, const void *attr)
{
    return ::syscall(SYS_landlock_add_rule, ruleset, type, attr, 0U);
}

long landlockRestrictSelf(int ruleset)
{
    return ::syscall(SYS_landlock_restrict_self, ruleset, 0U);
}

int kernelLandlockVersion()
{
    const long version = landlockCreateRuleset(nullptr, 0, CreateRulesetVersion);
    return version > 0 ? int(version) : 0;
}

std::uint64_t changingFsRights(int version)
{
    std::uint64_t rights = FsWriteFile | FsRemoveDir | FsRemoveFile | FsMakeChar | FsMakeDir | FsMakeReg | FsMakeSock
        | FsMakeFifo | FsMakeBlock | FsMakeSym;
    if (version >= FirstWithRefer)
        rights |= FsRefer;
    if (version >= FirstWithTruncate)
        rights |= FsTruncate;
    return rights;
}

// Landlock guards what files hold and where they are, not who may read them or their times:
// calls that change a file's permissions, owner, times or extended attributes are refused here.
// Some of them do not exist on every architecture; libseccomp then has no rule to add.
constexpr std::array MetadataCalls = {
    SCMP_SYS(chmod),        SCMP_SYS(fchmod),       SCMP_SYS(fchmodat),  SCMP_SYS(chown),     SCMP_SYS(fchown),
    SCMP_SYS(lchown),       SCMP_SYS(fchownat),     SCMP_SYS(utime),     SCMP_SYS(utimes),    SCMP_SYS(futimesat),
    SCMP_SYS(utimensat),    SCMP_SYS(setxattr),     SCMP_SYS(lsetxattr), SCMP_SYS(fsetxattr), SCMP_SYS(removexattr),
    SCMP_SYS(lremovexattr), SCMP_SYS(fremovexattr),
};

// Calls of the same kind that are newer than Debian 12's libseccomp, by the numbers that every
// architecture shares for system calls added since Linux 5.1: fchmodat2 (Linux 6.6), setxattrat
// and removexattrat (6.13), file_setattr (6.17). An older kernel answers them with ENOSYS anyway.
constexpr std::array NewerMetadataCalls = {452, 463, 466, 469};

// Calls that reach into another process (its memory, its descriptors, its tracing), and those
// that would let a process the tool starts leave its session or group, where the end of the run
// could not find it. The tool's own setsid() comes before the filter.
constexpr std::array OtherProcessCalls = {
    SCMP_SYS(ptrace),      SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev), SCMP_SYS(kcmp),
    SCMP_SYS(pidfd_getfd), SCMP_SYS(process_madvise),  SCMP_SYS(perf_event_open),   SCMP_SYS(setsid),
    SCMP_SYS(setpgid),
};

// State shared with other programs of the user, which outlives the tool or reaches into them:
// System V IPC, POSIX message queues, keyrings, file watches, and locks on files it can only read.
constexpr std::array SharedStateCalls = {
    SCMP_SYS(shmget), SCMP_SYS(shmat),       SCMP_SYS(shmctl),       SCMP_SYS(shmdt),         SCMP_SYS(msgget),
    SCMP_SYS(msgsnd), SCMP_SYS(msgrcv),      SCMP_SYS(msgctl),       SCMP_SYS(semget),        SCMP_SYS(semop),
    SCMP_SYS(semctl), SCMP_SYS(semtimedop),  SCMP_SYS(mq_open),      SCMP_SYS(mq_unlink),     SCMP_SYS(add_key),
    SCMP_SYS(keyctl), SCMP_SYS(request_key), SCMP_SYS(inotify_init), SCMP_SYS(inotify_init1), SCMP_SYS(fanotify_init),
    SCMP_SYS(flock),
};

// Calls allowed only on the caller itself, named by 0 in the first argument: what glibc's
// setrlimit, nice and friends pass. Any other value names another process (or, for setpriority
// and ioprio_set, a whole group or user), whose limits, priority or processors they would change.
constexpr std::array OwnProcessCalls = {
    SCMP_SYS(prlimit64),     SCMP_SYS(sched_setaffinity), SCMP_SYS(sched_setscheduler), SCMP_SYS(sched_setparam),
    SCMP_SYS(sched_setattr), SCMP_SYS(migrate_pages),     SCMP_SYS(move_pages),
};

// The kernel reads an ioctl's request and fcntl's command as 32 bits: the filter compares those
// bits alone, so that a value with other bits set above them does not slip through.
constexpr scmp_datum_t LowBits = 0xffffffff;

// ioctl requests: typing into a terminal (TIOCSTI) or, on a virtual console, pasting and more
// (TIOCLINUX); setting a file's flags (nodump, immutable, ...) and extended attributes.
constexpr std::array RefusedIoctls = {scmp_datum_t(TIOCSTI), scmp_datum_t(TIOCLINUX), scmp_datum_t(FS_IOC_SETFLAGS),
                                      scmp_datum_t(FS_IOC_FSSETXATTR)};

// fcntl commands: leases and record locks, which block other programs that open or lock the file.
constexpr std::array RefusedFcntls = {scmp_datum_t(F_SETLEASE), scmp_datum_t(F_SETLK), scmp_datum_t(F_SETLKW),
                                      scmp_datum_t(F_OFD_SETLK), scmp_datum_t(F_OFD_SETLKW)};

constexpr scmp_datum_t PrioProcess = PRIO_PROCESS;
constexpr scmp_datum_t IoprioWhoProcess = 1;

template <std::size_t N> void refuseAll(scmp_filter_ctx filter, const std::array<int, N> &calls)
{
    // A call this architecture lacks has no rule to add.
    for (const int call : calls)
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0);
}

bool refuseUnlessOwn(scmp_filter_ctx filter)
{
    bool added = true;
    for (const int call : OwnProcessCalls)
        added = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 1, SCMP_A0(SCMP_CMP_NE, 0)) == 0 && added;
    // Rules on one call apply when any of them matches.
    const auto refuseWhen = [&](int call, scmp_arg_cmp comparison) {
        added = seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 1, comparison) == 0 && added;
    };
    refuseWhen(SCMP_SYS(setpriority), SCMP_A0(SCMP_CMP_NE, PrioProcess));
    refuseWhen(SCMP_SYS(setpriority), SCMP_A1(SCMP_CMP_NE, 0));
    refuseWhen(SCMP_SYS(ioprio_set), SCMP_A0(SCMP_CMP_NE, IoprioWhoProcess));
    refuseWhen(SCMP_SYS(ioprio_set), SCMP_A1(SCMP_CMP_NE, 0));
    for (const scmp_datum_t request : RefusedIoctls)
        refuseWhen(SCMP_SYS(ioctl), SCMP_A1(SCMP_CMP_MASKED_EQ, LowBits, request));
    for (const scmp_datum_t command : RefusedFcntls)
        refuseWhen(SCMP_SYS(fcntl), SCMP_A1(SCMP_CMP_MASKED_EQ, LowBits, command));
    return added;
}

// Describing a local file needs no socket of any family. io_uring is refused too: its socket
// operation would create one without the socket system call.
bool addRules(scmp_filter_ctx filter)
{
    refuseAll(filter, MetadataCalls);
    refuseAll(filter, NewerMetadataCalls);
    refuseAll(filter, OtherProcessCalls);
    refuseAll(filter, SharedStateCalls);
    return seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 0) == 0
        && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 0) == 0
        && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socketpair), 0) == 0
        && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(truncate), 0) == 0
        && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(io_uring_setup), 0) == 0
        && refuseUnlessOwn(filter);
}

// libseccomp 2.5.4 exports a finished program only to a descriptor. The program is a few dozen
// instructions, far below a pipe's capacity, so one thread can write it all and then read it.
std::vector<sock_filter> exportedProgram(scmp_filter_ctx filter)
{
    std::array<int, 2> pipe{};
    if (::pipe2(pipe.data(), O_CLOEXEC) != 0)
        return {};
    const bool exported = seccomp_export_bpf(filter, pipe[1]) == 0;
    ::close(pipe[1]);
    std::vector<char> bytes;
    std::array<char, 4096> buffer{};
    for (ssize_t n; exported && (n = ::read(pipe[0], buffer.data(), buffer.size())) > 0;)
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
    ::close(pipe[0]);
    const size_t count = bytes.size() / sizeof(sock_filter);
    if (!exported || count == 0 || count > USHRT_MAX || bytes.size() % sizeof(sock_filter) != 0)
        return {};
    std::vector<sock_filter> program(count);
    std::memcpy(program.data(), bytes.data(), bytes.size());
    return program;
}

std::vector<sock_filter> buildFilter()
{
    const scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return {};
    std::vector<sock_filter> program = addRules(filter) ? exportedProgram(filter) : std::vector<sock_filter>();
    seccomp_release(filter);
    return program;
}

// What the tool may read and run besides its own folder and the media, found by watching FFmpeg
// probe files: its programs and libraries, the system's settings, what it learns about itself and
// the processors from /proc and /sys, and the devices every program may use.
struct Root
{
    const char *path;
    std::uint64_t access;
};
constexpr std::uint64_t ReadAccess = FsReadFile | FsReadDir;
constexpr std::uint64_t RunAccess = FsExecute | ReadAccess;
constexpr std::array SystemRoots = {
    Root{"/usr", RunAccess},
    Root{"/lib", RunAccess},
    Root{"/lib64", RunAccess},
    Root{"/lib32", RunAccess},
    Root{"/libx32", RunAccess},
    Root{"/bin", RunAccess},
    Root{"/sbin", RunAccess},
    Root{"/opt", RunAccess},
    Root{"/etc", ReadAccess},
    // Opened in the child, this is the tool's own folder in /proc, which it keeps across exec.
    Root{"/proc/self", ReadAccess},
    Root{"/proc/filesystems", ReadAccess},
    Root{"/sys/devices/system/cpu", ReadAccess},
    Root{"/sys/devices/system/node", ReadAccess},
    // A tool may open the null device for writing, with O_TRUNC as a shell's redirection does.
    Root{"/dev/null", FsReadFile | FsWriteFile | FsTruncate},
    Root{"/dev/zero", FsReadFile},
    Root{"/dev/urandom", FsReadFile},
    Root{"/dev/random", FsReadFile},
};

// Grants access beneath path, as far as this ruleset handles it and a file (rather than a folder)
// can have it. A path that does not exist is left out.
void allow(int ruleset, std::uint64_t handled, const char *path, std::uint64_t access) noexcept
{
    if (path[0] == '\0')
        return;
    PathBeneathAttr rule;
    rule.parentFd = ::open(path, O_PATH | O_CLOEXEC);
    if (rule.parentFd < 0)
        return;
    struct stat status
    { };
    if (::fstat(rule.parentFd, &status) != 0 || !S_ISDIR(status.st_mode))
        access &= FsFileRights;
    rule.allowedAccess = access & handled;
    if (rule.allowedAccess != 0)
        landlockAddRule(ruleset, RulePathBeneath, &rule);
    ::close(rule.parentFd);
}

QString canonicalOrClean(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

bool mediaFolderMayBeRead(const QString &folder, const QString &home, const QString &temp)
{
    if (folder.isEmpty() || folder == home || home.startsWith(folder.endsWith(u'/') ? folder : folder + u'/'))
        return false;
    if (folder == temp || folder == u"/tmp" || folder == u"/var/tmp" || folder == u"/dev/shm")
        return false;
    return !folder.contains(u"/.");
}

Confinement::RunPaths::RunPaths(const QString &toolPath, const QString &mediaPath)
{
    const QFileInfo tool(toolPath);
    m_toolFolder = QFile::encodeName(tool.absolutePath());
    if (const QString target = tool.canonicalFilePath(); !target.isEmpty())
        m_toolTargetFolder = QFile::encodeName(QFileInfo(target).absolutePath());
    if (mediaPath.isEmpty())
        return;
    const QFileInfo media(mediaPath);
    m_media = QFile::encodeName(media.absoluteFilePath());
    const QString folder = canonicalOrClean(media.absolutePath());
    if (mediaFolderMayBeRead(folder, canonicalOrClean(QDir::homePath()), canonicalOrClean(QDir::tempPath())))
        m_mediaFolder = QFile::encodeName(folder);
}

const Confinement &Confinement::prepared()
{
    static const Confinement confinement;
    return confinement;
}

Confinement::Confinement()
    : m_landlockVersion(kernelLandlockVersion())
    // Without CONFIG_SECCOMP the kernel does not know the request at all.
    , m_seccompAvailable(::prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0)
    , m_rulesetSize(rulesetAttrSize(m_landlockVersion))
    , m_filter(buildFilter())
{
    m_ruleset.handledAccessFs = changingFsRights(m_landlockVersion) | FsExecute | FsReadFile | FsReadDir;
    if (m_landlockVersion >= FirstWithIoctlDev)
        m_ruleset.handledAccessFs |= FsIoctlDev;
    if (m_landlockVersion >= FirstWithNet)
        m_ruleset.handledAccessNet = NetBindTcp | NetConnectTcp;
    if (m_landlockVersion >= FirstWithScopes)
        m_ruleset.scoped = ScopeAbstractUnixSocket | ScopeSignal;
    m_program.len = static_cast<unsigned short>(m_filter.size());
    m_program.filter = m_filter.data();
}

void Confinement::apply(const RunPaths &paths) const noexcept
{
    // A crash leaves no core file of a process that may hold what it read.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) == 0) {
        space.rlim_cur = std::min(space.rlim_cur, AddressSpaceLimit);
        space.rlim_max = std::min(space.rlim_max, AddressSpaceLimit);
        ::setrlimit(RLIMIT_AS, &space);
    }

    // Also what lets an unprivileged process install the other two layers.
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);

    if (m_landlockVersion > 0) {
        const long ruleset = landlockCreateRuleset(&m_ruleset, m_rulesetSize, 0);
        if (ruleset >= 0) {
            addLandlockRules(int(ruleset), paths);
            landlockRestrictSelf(int(ruleset));
            ::close(int(ruleset));
        }
    }

    if (m_program.len > 0)
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &m_program, 0, 0);
}

void Confinement::addLandlockRules(int ruleset, const RunPaths &paths) const noexcept
{
    const std::uint64_t handled = m_ruleset.handledAccessFs;
    for (const Root &root : SystemRoots)
        allow(ruleset, handled, root.path, root.access);
    allow(ruleset, handled, paths.m_toolFolder.constData(), RunAccess);
    allow(ruleset, handled, paths.m_toolTargetFolder.constData(), RunAccess);
    allow(ruleset, handled, paths.m_media.constData(), ReadAccess);
    allow(ruleset, handled, paths.m_mediaFolder.constData(), ReadAccess);
}

std::string Confinement::description() const
{
    std::string text = "Quorvel: the probe tool runs in a session of its own, without a terminal, ends with "
                       "Quorvel, has at most "
        + std::to_string(AddressSpaceLimit >> 20) + " MiB of address space and leaves no core file; no_new_privs";
    text += m_seccompAvailable && m_program.len > 0
        ? "; seccomp filter: no sockets, no other process, no shared state, no typing into terminals"
        : "; no seccomp filter (the kernel lacks seccomp)";
    if (m_landlockVersion == 0)
        return text + "; no Landlock (the kernel lacks it or has it turned off)\n";
    text += "; Landlock version " + std::to_string(m_landlockVersion)
        + ": reads only the system's folders, its own and the media's, changes no file";
    if (m_landlockVersion >= FirstWithIoctlDev)
        text += ", no device ioctls";
    if (m_landlockVersion >= FirstWithNet)
        text += ", no TCP";
    if (m_landlockVersion >= FirstWithScopes)
        text += ", no signals or abstract sockets outside its own";
    return text + "\n";
}
