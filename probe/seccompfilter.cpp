#include "seccompfilter.h"

#include "landlockabi.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>

namespace {

using namespace LandlockAbi;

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

} // namespace

SeccompFilter::SeccompFilter(int landlockVersion)
    : m_instructions(buildFilter(landlockVersion, m_error))
{
    m_program.len = static_cast<unsigned short>(m_instructions.size());
    m_program.filter = m_instructions.data();
}
