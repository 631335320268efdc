#include "confinement.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileInfoList>
#include <QStringList>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <linux/seccomp.h>
#include <linux/securebits.h>
#include <pwd.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

using namespace Qt::StringLiterals;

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

// Extended attributes are read outside the file's contents, and Landlock does not guard them: a
// downloaded file's origin, for one, lies there. FFmpeg reads none.
constexpr std::array AttributeReadingCalls = {
    SCMP_SYS(getxattr),  SCMP_SYS(lgetxattr),  SCMP_SYS(fgetxattr),
    SCMP_SYS(listxattr), SCMP_SYS(llistxattr), SCMP_SYS(flistxattr),
};

// Calls of the same kind that are newer than Debian 12's libseccomp, by the numbers that every
// architecture shares for system calls added since Linux 5.1: fchmodat2 (Linux 6.6), setxattrat,
// getxattrat, listxattrat and removexattrat (6.13), file_getattr and file_setattr (6.17). An
// older kernel answers them with ENOSYS anyway.
constexpr std::array NewerMetadataCalls = {452, 463, 464, 465, 466, 468, 469};

// Calls that reach into another process (its memory, its descriptors, its tracing), and those
// that would let a process the tool starts leave its session or group, where the end of the run
// could not find it (a second line: the tool starts none). The tool's own setsid() comes before
// the filter.
constexpr std::array OtherProcessCalls = {
    SCMP_SYS(ptrace),      SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev), SCMP_SYS(kcmp),
    SCMP_SYS(pidfd_getfd), SCMP_SYS(process_madvise),  SCMP_SYS(perf_event_open),   SCMP_SYS(setsid),
    SCMP_SYS(setpgid),
};

// Calls that act on the whole machine: loading BPF programs, rebooting, loading kernels and
// modules, the kernel's log, the machine's names and clock, mounts and swap, process accounting,
// quotas, port I/O, and namespaces of the tool's own (in which it would be root). Without
// capabilities most fail anyway; refused here as well, so that no capability left by mistake
// opens them. userfaultfd lets a program stall the kernel's access to its memory at will.
constexpr std::array MachineCalls = {
    SCMP_SYS(bpf),           SCMP_SYS(reboot),        SCMP_SYS(kexec_load),    SCMP_SYS(kexec_file_load),
    SCMP_SYS(init_module),   SCMP_SYS(finit_module),  SCMP_SYS(delete_module), SCMP_SYS(syslog),
    SCMP_SYS(sethostname),   SCMP_SYS(setdomainname), SCMP_SYS(settimeofday),  SCMP_SYS(clock_settime),
    SCMP_SYS(clock_adjtime), SCMP_SYS(adjtimex),      SCMP_SYS(mount),         SCMP_SYS(umount2),
    SCMP_SYS(pivot_root),    SCMP_SYS(swapon),        SCMP_SYS(swapoff),       SCMP_SYS(acct),
    SCMP_SYS(quotactl),      SCMP_SYS(quotactl_fd),   SCMP_SYS(iopl),          SCMP_SYS(ioperm),
    SCMP_SYS(unshare),       SCMP_SYS(setns),         SCMP_SYS(userfaultfd),   SCMP_SYS(fsopen),
    SCMP_SYS(fsconfig),      SCMP_SYS(fsmount),       SCMP_SYS(fspick),        SCMP_SYS(move_mount),
    SCMP_SYS(open_tree),     SCMP_SYS(mount_setattr),
};

// The tool starts no process, only threads: FFmpeg starts none while probing, and the Linux tool,
// a shell script, execs FFmpeg in its own process. Every process it started would have an address
// space of its own up to the limit, and could hold what the tool read after the tool has ended.
// fork and vfork are refused outright (some architectures lack them: no rule to add), clone
// unless it makes a thread of the tool's own process (CLONE_THREAD), as the C library's threads do.
constexpr std::array ProcessCreatingCalls = {SCMP_SYS(fork), SCMP_SYS(vfork)};

// clone's flags are its first argument, except on s390 and s390x, where the stack comes first
// (CONFIG_CLONE_BACKWARDS2; the other architectures that libseccomp knows keep them first). The
// filter is made for the architecture this program is built for, and for no other.
#if defined(__s390__) || defined(__s390x__)
constexpr unsigned CloneFlagsArgument = 1;
#else
constexpr unsigned CloneFlagsArgument = 0;
#endif

// A comparison of those flags: the bits in mask equal to value. The kernel reads their low 32 bits,
// where every flag named here lies.
constexpr scmp_arg_cmp cloneFlags(scmp_datum_t mask, scmp_datum_t value)
{
    return scmp_arg_cmp{CloneFlagsArgument, SCMP_CMP_MASKED_EQ, mask, value};
}

// clone flags that give the new process or thread namespaces of its own. clone3 keeps its flags
// in a structure that the filter cannot read: it is answered as a kernel without it would be,
// and the C library falls back to clone for its threads.
constexpr std::array NamespaceFlags = {
    scmp_datum_t(CLONE_NEWNS),   scmp_datum_t(CLONE_NEWCGROUP), scmp_datum_t(CLONE_NEWUTS), scmp_datum_t(CLONE_NEWIPC),
    scmp_datum_t(CLONE_NEWUSER), scmp_datum_t(CLONE_NEWPID),    scmp_datum_t(CLONE_NEWNET)};

// State shared with other programs of the user, which outlives the tool or reaches into them:
// System V IPC, POSIX message queues, keyrings, file watches, and locks on files it can only read.
constexpr std::array SharedStateCalls = {
    SCMP_SYS(shmget),
    SCMP_SYS(shmat),
    SCMP_SYS(shmctl),
    SCMP_SYS(shmdt),
    SCMP_SYS(msgget),
    SCMP_SYS(msgsnd),
    SCMP_SYS(msgrcv),
    SCMP_SYS(msgctl),
    SCMP_SYS(semget),
    SCMP_SYS(semop),
    SCMP_SYS(semctl),
    SCMP_SYS(semtimedop),
    SCMP_SYS(mq_open),
    SCMP_SYS(mq_unlink),
    SCMP_SYS(add_key),
    SCMP_SYS(keyctl),
    SCMP_SYS(request_key),
    SCMP_SYS(inotify_init),
    SCMP_SYS(inotify_init1),
    SCMP_SYS(fanotify_init),
    SCMP_SYS(flock),
    // Memory in a file of its own is shared memory, outside the address-space limit.
    SCMP_SYS(memfd_create),
    SCMP_SYS(memfd_secret),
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

// fcntl commands: leases and record locks, which block other programs that open or lock the file;
// the owner and signal of a descriptor's notices, which aim a signal of the tool's choosing at any
// process it names, Landlock's scoping or not; and folder notices.
constexpr std::array RefusedFcntls = {scmp_datum_t(F_SETLEASE),  scmp_datum_t(F_SETLK),      scmp_datum_t(F_SETLKW),
                                      scmp_datum_t(F_OFD_SETLK), scmp_datum_t(F_OFD_SETLKW), scmp_datum_t(F_SETOWN),
                                      scmp_datum_t(F_SETOWN_EX), scmp_datum_t(F_SETSIG),     scmp_datum_t(F_NOTIFY)};

// Calls that change what the file system holds. Landlock refuses them where it runs; without it
// the filter refuses them all, so that the file system is read-only to the tool on every kernel.
constexpr std::array FileChangingCalls = {
    SCMP_SYS(creat),     SCMP_SYS(mkdir),    SCMP_SYS(mkdirat), SCMP_SYS(mknod),   SCMP_SYS(mknodat),
    SCMP_SYS(unlink),    SCMP_SYS(unlinkat), SCMP_SYS(rmdir),   SCMP_SYS(rename),  SCMP_SYS(renameat),
    SCMP_SYS(renameat2), SCMP_SYS(link),     SCMP_SYS(linkat),  SCMP_SYS(symlink), SCMP_SYS(symlinkat),
};

// The open flags that change a file or make one: any access mode but reading, creating, emptying.
// An open with O_TRUNC empties a file even when opened for reading.
constexpr scmp_datum_t AccessModeBits = O_ACCMODE;
constexpr std::array ChangingOpens = {
    std::pair{AccessModeBits, scmp_datum_t(O_WRONLY)}, std::pair{AccessModeBits, scmp_datum_t(O_RDWR)},
    std::pair{AccessModeBits, scmp_datum_t(O_ACCMODE)}, std::pair{scmp_datum_t(O_CREAT), scmp_datum_t(O_CREAT)},
    std::pair{scmp_datum_t(O_TRUNC), scmp_datum_t(O_TRUNC)}};

constexpr scmp_datum_t PrioProcess = PRIO_PROCESS;
constexpr scmp_datum_t IoprioWhoProcess = 1;

// The rules of a filter, as they are added. libseccomp adds no rule for a call that this
// architecture lacks, or answers EDOM where it cannot express one there: nothing to refuse then.
// Any other failure leaves the filter unfit; the first is kept, to say why the tool did not start.
class FilterRules
{
public:
    explicit FilterRules(scmp_filter_ctx filter)
        : m_filter(filter)
    { }

    template <typename... Comparisons> void refuse(std::uint32_t action, int call, Comparisons... comparisons)
    {
        const int answer = seccomp_rule_add(m_filter, action, call, unsigned(sizeof...(comparisons)), comparisons...);
        if (answer != -EDOM)
            keep(answer);
    }

    void set(scmp_filter_attr attribute, std::uint32_t value) { keep(seccomp_attr_set(m_filter, attribute, value)); }

    // The first failure's error, or 0.
    int error() const { return m_error; }

private:
    void keep(int answer)
    {
        if (answer < 0 && m_error == 0)
            m_error = -answer;
    }

    scmp_filter_ctx m_filter;
    int m_error = 0;
};

template <std::size_t N> void refuseAll(FilterRules &rules, const std::array<int, N> &calls)
{
    for (const int call : calls)
        rules.refuse(SCMP_ACT_ERRNO(EPERM), call);
}

void refuseUnlessOwn(FilterRules &rules)
{
    for (const int call : OwnProcessCalls)
        rules.refuse(SCMP_ACT_ERRNO(EPERM), call, SCMP_A0(SCMP_CMP_NE, 0));
    // Rules on one call apply when any of them matches.
    const auto refuseWhen = [&rules](int call, scmp_arg_cmp comparison) {
        rules.refuse(SCMP_ACT_ERRNO(EPERM), call, comparison);
    };
    refuseWhen(SCMP_SYS(setpriority), SCMP_A0(SCMP_CMP_NE, PrioProcess));
    refuseWhen(SCMP_SYS(setpriority), SCMP_A1(SCMP_CMP_NE, 0));
    refuseWhen(SCMP_SYS(ioprio_set), SCMP_A0(SCMP_CMP_NE, IoprioWhoProcess));
    refuseWhen(SCMP_SYS(ioprio_set), SCMP_A1(SCMP_CMP_NE, 0));
    for (const scmp_datum_t request : RefusedIoctls)
        refuseWhen(SCMP_SYS(ioctl), SCMP_A1(SCMP_CMP_MASKED_EQ, LowBits, request));
    for (const scmp_datum_t command : RefusedFcntls)
        refuseWhen(SCMP_SYS(fcntl), SCMP_A1(SCMP_CMP_MASKED_EQ, LowBits, command));
    // A new process: clone without CLONE_THREAD (which needs CLONE_SIGHAND and CLONE_VM, so that
    // what it makes is a thread sharing the tool's memory and limits).
    refuseWhen(SCMP_SYS(clone), cloneFlags(scmp_datum_t(CLONE_THREAD), 0));
    for (const scmp_datum_t flag : NamespaceFlags)
        refuseWhen(SCMP_SYS(clone), cloneFlags(flag, flag));
    // A process made a child of Quorvel's rather than the tool's is nobody's to reap: it would stay
    // a zombie of Quorvel's as long as Quorvel runs. Refused with CLONE_THREAD too.
    refuseWhen(SCMP_SYS(clone), cloneFlags(scmp_datum_t(CLONE_PARENT), scmp_datum_t(CLONE_PARENT)));
    // The tool's death signal ties its life to ours: set before the filter, it stays. The kernel
    // reads the option as an int: bits above those must not make it another option to the filter.
    refuseWhen(SCMP_SYS(prctl), SCMP_A0(SCMP_CMP_MASKED_EQ, LowBits, scmp_datum_t(PR_SET_PDEATHSIG)));
}

// Refuses opens with the given flags, for open (flags in the second argument) and openat (the
// third), as Landlock would: EACCES.
template <std::size_t N>
void refuseOpens(FilterRules &rules, const std::array<std::pair<scmp_datum_t, scmp_datum_t>, N> &flags)
{
    for (const auto &[mask, value] : flags) {
        rules.refuse(SCMP_ACT_ERRNO(EACCES), SCMP_SYS(open), SCMP_A1(SCMP_CMP_MASKED_EQ, mask, value));
        rules.refuse(SCMP_ACT_ERRNO(EACCES), SCMP_SYS(openat), SCMP_A2(SCMP_CMP_MASKED_EQ, mask, value));
    }
}

// What the kernel's Landlock lacks at this version, made up for here.
void addFileRules(FilterRules &rules, int landlockVersion)
{
    if (landlockVersion == 0) {
        for (const int call : FileChangingCalls)
            rules.refuse(SCMP_ACT_ERRNO(EACCES), call);
        refuseOpens(rules, ChangingOpens);
    } else if (landlockVersion < FirstWithTruncate) {
        // Landlock handles creating files, not emptying them.
        rules.refuse(SCMP_ACT_ERRNO(EACCES), SCMP_SYS(creat));
        refuseOpens(rules, std::array{ChangingOpens.back()});
    }
    // openat2 keeps its flags in a structure that the filter cannot read; FFmpeg and the C
    // library do without it, and a program told that the kernel lacks it falls back to openat.
    if (landlockVersion < FirstWithTruncate)
        rules.refuse(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(openat2));
}

// Describing a local file needs no socket of any family. io_uring is refused too: its socket
// operation would create one without the socket system call. Asynchronous I/O holds events of a
// quota that the whole machine shares; FFmpeg does without it, as on a kernel built without it.
void addRules(FilterRules &rules, int landlockVersion)
{
    refuseAll(rules, MetadataCalls);
    refuseAll(rules, NewerMetadataCalls);
    refuseAll(rules, AttributeReadingCalls);
    refuseAll(rules, OtherProcessCalls);
    refuseAll(rules, SharedStateCalls);
    refuseAll(rules, MachineCalls);
    refuseAll(rules, ProcessCreatingCalls);
    rules.set(SCMP_FLTATR_CTL_NNP, 0);
    addFileRules(rules, landlockVersion);
    rules.refuse(SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket));
    rules.refuse(SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socketpair));
    rules.refuse(SCMP_ACT_ERRNO(EPERM), SCMP_SYS(truncate));
    rules.refuse(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(io_uring_setup));
    rules.refuse(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(io_setup));
    rules.refuse(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(io_submit));
    rules.refuse(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3));
    refuseUnlessOwn(rules);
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

// The filter's program; empty, with error set, where it could not be built.
std::vector<sock_filter> buildFilter(int landlockVersion, int &error)
{
    const scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter) {
        error = ENOMEM;
        return {};
    }
    FilterRules rules(filter);
    addRules(rules, landlockVersion);
    std::vector<sock_filter> program = rules.error() == 0 ? exportedProgram(filter) : std::vector<sock_filter>();
    seccomp_release(filter);
    error = rules.error() != 0 ? rules.error() : (program.empty() ? EINVAL : 0);
    return program;
}

// What the tool may read and run besides its own folder and the media, found by watching FFmpeg
// probe files: its programs and libraries, the system's settings, what it learns about itself and
// the processors from /proc and /sys, and the devices every program may use.
struct Root
{
    // cppcheck-suppress unusedStructMember ; read in addLandlockRules, in a lambda cppcheck does not follow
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
    // /etc: its names; what the tool may read in it is worked out once (readableByEveryone).
    Root{"/etc", FsReadDir},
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

// What a rule may name: anything, or only a regular file that has no other name. A file with a
// second name is, for all the rule can tell, one kept elsewhere (a key, say) and linked in: the
// rule would sit on that file, and let it be read by both names.
enum class Named { Anything, FileOfItsOwn };

// Grants access beneath what the descriptor names, as far as this ruleset handles it and a file
// (rather than a folder) can have it. False, with errno set, where the kernel refuses the rule.
// Kept out of line, as its callers are: the child runs on a small stack, and no frame should hold
// more than one file's status (a sanitizer build's frames are several times larger, and its first
// large one ran out of that stack).
[[gnu::noinline]] bool allowBeneath(int ruleset, std::uint64_t handled, int fd, std::uint64_t access,
                                    Named named = Named::Anything) noexcept
{
    struct stat status
    { };
    if (fd < 0 || ::fstat(fd, &status) != 0
        || (named == Named::FileOfItsOwn && (!S_ISREG(status.st_mode) || status.st_nlink > 1)))
        return true;
    if (!S_ISDIR(status.st_mode))
        access &= FsFileRights;
    PathBeneathAttr rule;
    rule.parentFd = fd;
    rule.allowedAccess = access & handled;
    return rule.allowedAccess == 0 || landlockAddRule(ruleset, RulePathBeneath, &rule) == 0;
}

// Closes fd, keeping errno as it was.
void closeKeepingError(int fd) noexcept
{
    const int error = errno;
    ::close(fd);
    errno = error;
}

// The same by path. A path that does not exist is left out.
[[gnu::noinline]] bool allow(int ruleset, std::uint64_t handled, const char *path, std::uint64_t access) noexcept
{
    if (path[0] == '\0')
        return true;
    const int fd = ::open(path, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool allowed = allowBeneath(ruleset, handled, fd, access);
    closeKeepingError(fd);
    return allowed;
}

// Lets the tool read the listed files of the media's folder. Each is opened beneath the folder's
// descriptor without following any link, so that a name renamed or linked since it was listed
// leads to nothing outside the folder (and is left out); only regular files with no other name
// get a rule.
[[gnu::noinline]] bool allowFolderFiles(int ruleset, std::uint64_t handled, int folder,
                                        const QByteArray &files) noexcept
{
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const char *const end = files.constData() + files.size();
    for (const char *name = files.constData(); name < end; name += std::strlen(name) + 1) {
        const auto fd = int(::syscall(SYS_openat2, folder, name, &how, sizeof how));
        if (fd < 0)
            continue;
        const bool allowed = allowBeneath(ruleset, handled, fd, FsReadFile, Named::FileOfItsOwn);
        closeKeepingError(fd);
        if (!allowed)
            return false;
    }
    return true;
}

// Below Landlock 6, which scopes signals, the tool may signal itself (raise, abort, its threads)
// and no other process. Its own process id is known only once it has been forked: this small
// filter is made in the child, on its stack, and stacked on the one prepared in the parent.
// pidfd_send_signal names its process by a descriptor, which a filter cannot follow: refused.
// Calls of another architecture are the prepared filter's to refuse.
constexpr std::size_t SignalFilterLength = 14;
std::array<sock_filter, SignalFilterLength> signalFilter(std::uint32_t architecture, pid_t self) noexcept
{
    constexpr std::uint32_t Allow = SECCOMP_RET_ALLOW;
    constexpr std::uint32_t Refuse = SECCOMP_RET_ERRNO | EPERM;
    // The process ids are ints, of which the kernel reads the low 32 bits of the argument.
    constexpr std::uint32_t FirstArgument =
        offsetof(seccomp_data, args) + (std::endian::native == std::endian::little ? 0 : sizeof(std::uint32_t));
    const auto jumpIf = [](std::uint32_t value, std::uint8_t ifEqual, std::uint8_t otherwise) {
        return sock_filter BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, ifEqual, otherwise);
    };
    // Jumps count the instructions they skip.
    return {{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        jumpIf(architecture, 0, 7), // to the first Allow
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        jumpIf(SYS_pidfd_send_signal, 8, 0), // to Refuse
        jumpIf(SYS_kill, 5, 0), // to the check of the process id
        jumpIf(SYS_tkill, 4, 0),
        jumpIf(SYS_tgkill, 3, 0),
        jumpIf(SYS_rt_sigqueueinfo, 2, 0),
        jumpIf(SYS_rt_tgsigqueueinfo, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, Allow),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, FirstArgument),
        jumpIf(std::uint32_t(self), 1, 0), // to the second Allow
        BPF_STMT(BPF_RET | BPF_K, Refuse),
        BPF_STMT(BPF_RET | BPF_K, Allow),
    }};
}

// As root the tool would keep every capability, and root's programs regain them at exec from the
// bounding set: it is emptied too, and root's exec kept from granting any ("no root", locked).
// A user's process has none to drop, and cannot change the bounding set; with no_new_privs, no
// program it runs gains any.
bool dropCapabilities() noexcept
{
    ::prctl(PR_SET_SECUREBITS, SECBIT_NOROOT | SECBIT_NOROOT_LOCKED, 0, 0, 0);
    bool bounded = true;
    for (unsigned long capability = 0; ::prctl(PR_CAPBSET_READ, capability, 0, 0, 0) >= 0; ++capability)
        bounded = ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) == 0 && bounded;
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> sets{};
    if (::syscall(SYS_capset, &header, sets.data()) != 0 || ::syscall(SYS_capget, &header, sets.data()) != 0)
        return false;
    const bool none = std::all_of(sets.begin(), sets.end(), [](const __user_cap_data_struct &set) {
        return set.effective == 0 && set.permitted == 0 && set.inheritable == 0;
    });
    // Root's exec would grant what the bounding set holds.
    return none && (bounded || ::geteuid() != 0);
}

// What useLandlockAtMost() and useProcessorTimeAtMost() asked for, fixed once the confinement is
// prepared.
int landlockVersionAtMost = INT_MAX;
rlim_t processorTimeAtMost = Confinement::ProcessorTimeLimit;
bool confinementFixed = false;

// Lowers a limit of the calling process to at most value, hard limit included.
bool lowerLimit(decltype(RLIMIT_AS) resource, rlim_t value) noexcept
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0)
        return false;
    limit.rlim_cur = std::min(limit.rlim_cur, value);
    limit.rlim_max = std::min(limit.rlim_max, value);
    return ::setrlimit(resource, &limit) == 0;
}

// Whether every user may read the entry (and, a folder, look inside it); links are judged where
// they lead, not here.
bool everyoneMayRead(const QFileInfo &entry)
{
    const QFile::Permissions permissions = entry.permissions();
    return permissions.testFlag(QFile::ReadOther) && (!entry.isDir() || permissions.testFlag(QFile::ExeOther));
}

// Adds to readable the entries of folder that every user may read, whole folders where all in them
// is; true, adding nothing, where the whole folder is.
bool collectReadableByEveryone(const QString &folder, QStringList &readable)
{
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QStringList found;
    bool all = true;
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue;
        // A folder not all of which may be read adds what of it may.
        const bool whole =
            everyoneMayRead(entry) && (!entry.isDir() || collectReadableByEveryone(entry.filePath(), found));
        if (whole)
            found.append(entry.filePath());
        all = all && whole;
    }
    if (!all)
        readable.append(found);
    return all;
}

QByteArray joinedPaths(const QStringList &paths)
{
    QByteArray joined;
    for (const QString &path : paths)
        joined += QFile::encodeName(path) + '\0';
    return joined;
}

QString canonicalOrClean(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

QString accountHomeFolder(uid_t uid, std::size_t bufferSize)
{
    // getpwuid_r, as other threads may look users up too. It answers ERANGE for an entry larger
    // than the buffer, which is then asked for again with a larger one, up to a bound that no
    // account's entry comes near.
    constexpr std::size_t LargestBuffer = std::size_t(1) << 20;
    std::vector<char> buffer(std::max<std::size_t>(bufferSize, 1));
    passwd entry{};
    passwd *found = nullptr;
    int answer = 0;
    while ((answer = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE
           && buffer.size() < LargestBuffer)
        buffer.resize(std::min(buffer.size() * 2, LargestBuffer));
    if (answer != 0 || !found || !found->pw_dir)
        return {};
    return canonicalOrClean(QFile::decodeName(found->pw_dir));
}

QStringList homeFolders()
{
    QStringList homes{canonicalOrClean(QDir::homePath())};
    if (const QString home = accountHomeFolder(::getuid()); !home.isEmpty())
        homes.append(home);
    homes.removeDuplicates();
    return homes;
}

bool mediaFolderMayBeRead(const QString &folder, const QStringList &homes, const QString &temp)
{
    if (folder.isEmpty())
        return false;
    const QString asParent = folder.endsWith(u'/') ? folder : folder + u'/';
    if (std::any_of(homes.begin(), homes.end(),
                    [&](const QString &home) { return folder == home || home.startsWith(asParent); }))
        return false;
    if (folder == temp || folder == u"/tmp" || folder == u"/var/tmp")
        return false;
    constexpr std::array SystemStateFolders = {u"/dev", u"/proc", u"/sys", u"/run"};
    for (const QStringView system : SystemStateFolders) {
        if (folder.startsWith(system) && (folder.size() == system.size() || folder.at(system.size()) == u'/'))
            return false;
    }
    return !folder.contains(u"/.");
}

QStringList readableByEveryone(const QString &folder)
{
    QStringList readable;
    if (collectReadableByEveryone(folder, readable))
        return everyoneMayRead(QFileInfo(folder)) ? QStringList{folder} : QStringList();
    return readable;
}

QStringList readableFolderFiles(const QString &folder, int limit)
{
    // Taken in the order the file system lists them, and read no further than the limit: a folder
    // of 100,000 files is neither read whole nor sorted. QDir leaves hidden entries out unless
    // asked for them.
    constexpr QDir::Filters Entries = QDir::Files | QDir::NoSymLinks | QDir::Readable;
    QStringList files;
    // The folder's own files come first; a subfolder's fill what room they leave.
    QStringList subfolders;
    QDirIterator top(folder, Entries | QDir::Dirs | QDir::NoDotAndDotDot);
    while (files.size() < limit && top.hasNext()) {
        top.next();
        if (!top.fileInfo().isDir())
            files.append(top.fileName());
        else if (subfolders.size() < limit)
            subfolders.append(top.fileName());
    }
    for (const QString &subfolder : std::as_const(subfolders)) {
        QDirIterator inside(folder + u'/' + subfolder, Entries);
        while (files.size() < limit && inside.hasNext()) {
            inside.next();
            files.append(subfolder + u'/' + inside.fileName());
        }
    }
    return files;
}

QProcessEnvironment toolEnvironment(const QProcessEnvironment &ours)
{
    QProcessEnvironment kept;
    const QStringList names = ours.keys();
    for (const QString &name : names) {
        if (name == u"PATH" || name == u"LANG" || name == u"LANGUAGE" || name == u"TZ" || name.startsWith(u"LC_"))
            kept.insert(name, ours.value(name));
    }
    return kept;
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
    m_media = ::open(QFile::encodeName(media.absoluteFilePath()).constData(), O_PATH | O_CLOEXEC);
    m_mediaFolder = ::open(QFile::encodeName(media.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Where the descriptor leads, not where the path led a moment ago.
    const QString folder = QFileInfo(u"/proc/self/fd/"_s + QString::number(m_mediaFolder)).symLinkTarget();
    if (m_mediaFolder < 0 || !mediaFolderMayBeRead(folder, homeFolders(), canonicalOrClean(QDir::tempPath()))) {
        if (m_mediaFolder >= 0)
            ::close(m_mediaFolder);
        m_mediaFolder = -1;
        return;
    }
    m_folderFiles = joinedPaths(readableFolderFiles(folder, MediaFolderFileLimit));
}

Confinement::RunPaths::~RunPaths()
{
    for (const int fd : {m_media, m_mediaFolder}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void Confinement::refuseToStart(const char *what, int error) noexcept
{
    const char *name = ::strerrorname_np(error);
    const std::array parts = {"Quorvel: the probe tool was not started: its ", what, " could not be applied (",
                              name ? name : "unknown error", ")\n"};
    for (const char *part : parts) {
        if (::write(STDERR_FILENO, part, std::strlen(part)) < 0)
            break;
    }
    ::_exit(ToolNotStartedExitCode);
}

bool Confinement::useLandlockAtMost(int version)
{
    if (confinementFixed)
        return false;
    landlockVersionAtMost = std::min(landlockVersionAtMost, std::max(version, 0));
    return true;
}

bool Confinement::useProcessorTimeAtMost(int seconds)
{
    if (confinementFixed)
        return false;
    processorTimeAtMost = std::min(processorTimeAtMost, rlim_t(std::max(seconds, 1)));
    return true;
}

const Confinement &Confinement::prepared()
{
    confinementFixed = true;
    static const Confinement confinement(landlockVersionAtMost, processorTimeAtMost);
    return confinement;
}

Confinement::Confinement(int landlockCeiling, rlim_t processorTimeLimit)
    : m_landlockVersion(std::min(kernelLandlockVersion(), landlockCeiling))
    , m_processorTimeLimit(processorTimeLimit)
    // Without CONFIG_SECCOMP the kernel does not know the request at all.
    , m_seccompAvailable(::prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0)
    , m_nativeArchitecture(seccomp_arch_native())
    , m_rulesetSize(rulesetAttrSize(m_landlockVersion))
    , m_filter(buildFilter(m_landlockVersion, m_filterError))
    , m_settingsFiles(joinedPaths(readableByEveryone(u"/etc"_s)))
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

void Confinement::apply(const RunPaths &paths, int accountFd) const noexcept
{
    const auto applied = [accountFd](const char *layer) {
        if (::write(accountFd, layer, std::strlen(layer)) < 0)
            return;
    };

    // A crash leaves no core file of a process that may hold what it read.
    if (!lowerLimit(RLIMIT_CORE, 0) || !lowerLimit(RLIMIT_AS, AddressSpaceLimit)
        || !lowerLimit(RLIMIT_NOFILE, DescriptorLimit) || !lowerLimit(RLIMIT_CPU, m_processorTimeLimit)
        || !lowerLimit(RLIMIT_SIGPENDING, PendingSignalLimit))
        refuseToStart("limits", errno);
    applied("limits;");

    // Also what lets an unprivileged process install the other two layers.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        refuseToStart("no_new_privs", errno);
    applied("no_new_privs;");

    if (m_landlockVersion > 0) {
        const long ruleset = landlockCreateRuleset(&m_ruleset, m_rulesetSize, 0);
        if (ruleset < 0)
            refuseToStart("Landlock ruleset", errno);
        if (!addLandlockRules(int(ruleset), paths) || landlockRestrictSelf(int(ruleset)) != 0)
            refuseToStart("Landlock ruleset", errno);
        ::close(int(ruleset));
        // The version is one digit: Linux has 7 of them so far.
        std::array<char, 12> landlock = {"Landlock 0;"};
        landlock[9] = char('0' + std::min(m_landlockVersion, 9));
        applied(landlock.data());
    }

    if (!dropCapabilities())
        refuseToStart("capability drop", EPERM);
    applied("no capabilities;");

    if (m_seccompAvailable) {
        // The filter could not be built in the parent.
        if (m_program.len == 0)
            refuseToStart("seccomp filter", m_filterError);
        if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &m_program, 0, 0) != 0)
            refuseToStart("seccomp filter", errno);
        applied("seccomp filter;");
        if (m_landlockVersion < FirstWithScopes) {
            if (!refuseSignalsToOthers())
                refuseToStart("filter of signals", errno);
            applied("filter of signals;");
        }
    }
}

bool Confinement::refuseSignalsToOthers() const noexcept
{
    std::array<sock_filter, SignalFilterLength> filter = signalFilter(m_nativeArchitecture, ::getpid());
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

bool Confinement::addLandlockRules(int ruleset, const RunPaths &paths) const noexcept
{
    const std::uint64_t handled = m_ruleset.handledAccessFs;
    if (!std::all_of(SystemRoots.begin(), SystemRoots.end(),
                     [&](const Root &root) { return allow(ruleset, handled, root.path, root.access); }))
        return false;
    const char *const end = m_settingsFiles.constData() + m_settingsFiles.size();
    for (const char *path = m_settingsFiles.constData(); path < end; path += std::strlen(path) + 1) {
        if (!allow(ruleset, handled, path, ReadAccess))
            return false;
    }
    // Of the media's folder its names, and of its files those listed: not the hidden ones.
    return allow(ruleset, handled, paths.m_toolFolder.constData(), RunAccess)
        && allow(ruleset, handled, paths.m_toolTargetFolder.constData(), RunAccess)
        && allowBeneath(ruleset, handled, paths.m_media, ReadAccess)
        && allowBeneath(ruleset, handled, paths.m_mediaFolder, FsReadDir)
        && (paths.m_mediaFolder < 0 || allowFolderFiles(ruleset, handled, paths.m_mediaFolder, paths.m_folderFiles));
}

std::string Confinement::description() const
{
    std::string text = "Quorvel: the probe tool runs in a session of its own, without a terminal, ends with "
                       "Quorvel, has at most "
        + std::to_string(AddressSpaceLimit >> 20)
        + " MiB of address space and " + std::to_string(m_processorTimeLimit)
        + " s of processor time and leaves no core file; no capabilities; no_new_privs";
    const bool filtered = m_seccompAvailable && m_program.len > 0;
    text += filtered ? "; seccomp filter: starts no process (threads only), no sockets, no other process, no "
                       "shared state, no typing into terminals, nothing done to the whole machine"
                     : "; no seccomp filter (the kernel lacks seccomp)";
    if (filtered && m_landlockVersion < FirstWithScopes)
        text += ", signals to itself alone";
    if (filtered && m_landlockVersion < FirstWithTruncate)
        text += ", no file emptied";
    if (m_landlockVersion == 0)
        return text + (filtered ? ", no file changed" : "")
            + "; no Landlock (the kernel lacks it or has it turned off)\n";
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
