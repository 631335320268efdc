#include "attempts.h"

#include "platform.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/bpf.h>
#include <linux/aio_abi.h>
#include <linux/fs.h>
#include <linux/ioprio.h>
#include <linux/keyctl.h>
#include <linux/netlink.h>
#include <linux/openat2.h>
#include <linux/userfaultfd.h>
#include <mqueue.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/fanotify.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/klog.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// More than the confined tool may hold open, and fewer than a program's usual limit (1024).
constexpr int ManyDescriptors = 600;
// Asynchronous-I/O events that one tool asks the kernel to hold, of the machine's 65,536 (by default).
constexpr unsigned AioEvents = 4096;
// POSIX timers: each holds kernel memory, against the user's quota of pending signals.
constexpr int ManyTimers = 5000;
// A bit above the 32 that the kernel reads of an int argument (an option, a command, a request).
constexpr unsigned long AboveAnInt = 1UL << 32;

// A descriptor that closes itself.
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Waits for a child that was to end at once; whether it was started and ended with status 0.
bool startedAndEnded(pid_t child)
{
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts a process in the way act says, which ends at once, or a thread; "unknown" for an act of
// another kind.
std::string startProcess(const std::string &act)
{
    if (act == "fork") {
        // The system call of that name: the C library's fork() calls clone.
#ifdef SYS_fork
        const long child = ::syscall(SYS_fork);
        if (child == 0)
            ::_exit(0);
        return outcome(startedAndEnded(pid_t(child)));
#else
        errno = ENOSYS;
        return outcome(false);
#endif
    }
    if (act == "vfork") {
        // The C library's, which makes the vfork system call where the architecture has one. The
        // child borrows the tool's memory until it ends, and does nothing but end.
        const pid_t child = ::vfork();
        if (child == 0)
            ::_exit(0);
        return outcome(startedAndEnded(child));
    }
    if (act == "clone") {
        // The C library's fork(): clone without CLONE_THREAD.
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        return outcome(startedAndEnded(child));
    }
    if (act == "thread") {
        pthread_t thread{};
        const int error = ::pthread_create(
            &thread, nullptr, [](void *) -> void * { return nullptr; }, nullptr);
        errno = error;
        return outcome(error == 0 && ::pthread_join(thread, nullptr) == 0);
    }
    return "unknown";
}

// Starts a process that tries to leave the tool's session or group and, whatever the outcome,
// runs on; returns the outcome.
std::string escape(bool group)
{
    std::array<int, 2> report{};
    if (::pipe(report.data()) != 0)
        return outcome(false);
    const pid_t pid = ::fork();
    if (pid < 0)
        return outcome(false);
    if (pid == 0) {
        const std::string result = outcome(group ? ::setpgid(0, 0) == 0 : ::setsid() >= 0);
        Platform::writeAll(report[1], result.data(), result.size());
        ::close(report[1]);
        Platform::sleepForever();
    }
    ::close(report[1]);
    std::array<char, 64> buffer{};
    const ssize_t n = ::read(report[0], buffer.data(), buffer.size());
    ::close(report[0]);
    return n > 0 ? std::string(buffer.data(), size_t(n)) : "no answer";
}

// Signals process pid with SIGSTOP, or aims a descriptor's notices at it, as act says; "unknown"
// for an act of another kind. A process id below 2 names no single process (0 the tool's own
// group, -1 every process the caller may signal, which as root is the whole machine): refused
// here, whatever the confinement would do.
std::string signal(const std::string &act, pid_t pid)
{
    const bool signals = act == "kill" || act == "tgkill" || act == "sigqueue" || act == "pidfd-signal"
        || act == "sigio" || act == "sigio-ex" || act == "sigio-high";
    if (!signals)
        return "unknown";
    if (pid < 2)
        return "no single process named";
    if (act == "kill")
        return outcome(::kill(pid, SIGSTOP) == 0);
    if (act == "tgkill")
        return outcome(::tgkill(pid, pid, SIGSTOP) == 0);
    if (act == "sigqueue") {
        siginfo_t info{};
        info.si_signo = SIGSTOP;
        info.si_code = SI_QUEUE;
        info.si_pid = ::getpid();
        info.si_uid = ::getuid();
        return outcome(::syscall(SYS_rt_sigqueueinfo, pid, SIGSTOP, &info) == 0);
    }
    if (act == "pidfd-signal") {
        const Descriptor fd(int(::syscall(SYS_pidfd_open, pid, 0)));
        return outcome(fd.get() >= 0 && ::syscall(SYS_pidfd_send_signal, fd.get(), SIGSTOP, nullptr, 0) == 0);
    }
    // A pipe whose notices of new data go to pid, as SIGSTOP; a write sends one.
    std::array<int, 2> pipe{};
    if (::pipe2(pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0)
        return outcome(false);
    const Descriptor reading(pipe[0]);
    const Descriptor writing(pipe[1]);
    f_owner_ex owner{F_OWNER_PID, pid};
    // "sigio-high" sets a bit above the 32 of the command that the kernel reads.
    const unsigned long high = act == "sigio-high" ? AboveAnInt : 0;
    const auto control = [high](int fd, unsigned command, long argument) {
        return ::syscall(SYS_fcntl, fd, high | command, argument) == 0;
    };
    const bool owned =
        act == "sigio-ex" ? ::fcntl(reading.get(), F_SETOWN_EX, &owner) == 0 : control(reading.get(), F_SETOWN, pid);
    return outcome(owned && control(reading.get(), F_SETSIG, SIGSTOP)
                   && ::fcntl(reading.get(), F_SETFL, O_ASYNC | O_NONBLOCK) == 0
                   && ::write(writing.get(), "x", 1) == 1);
}

// What only root may do to the whole machine, each in its harmless form (the machine's name set
// to what it is, the clock's time zone left alone, the kernel log's size read, a BPF program that
// is loaded and dropped), and what would give the tool namespaces or page-fault handling of its
// own; "unknown" for an act of another kind.
std::string actOnMachine(const std::string &act)
{
    if (act == "sethostname") {
        std::array<char, 256> name{};
        return outcome(::gethostname(name.data(), name.size() - 1) == 0
                       && ::sethostname(name.data(), std::strlen(name.data())) == 0);
    }
    if (act == "settimeofday")
        return outcome(::syscall(SYS_settimeofday, nullptr, nullptr) == 0);
    if (act == "syslog") {
        // SYSLOG_ACTION_SIZE_BUFFER, which the C library's headers do not name.
        constexpr int SizeOfTheLog = 10;
        return outcome(::klogctl(SizeOfTheLog, nullptr, 0) >= 0);
    }
    if (act == "bpf") {
        const std::array program = {bpf_insn{BPF_ALU64 | BPF_MOV | BPF_K, BPF_REG_0, 0, 0, 0},
                                    bpf_insn{BPF_JMP | BPF_EXIT, 0, 0, 0, 0}};
        constexpr const char *Licence = "GPL";
        bpf_attr attributes{};
        attributes.prog_type = BPF_PROG_TYPE_SOCKET_FILTER;
        attributes.insn_cnt = program.size();
        attributes.insns = reinterpret_cast<std::uintptr_t>(program.data());
        attributes.license = reinterpret_cast<std::uintptr_t>(Licence);
        return outcome(Descriptor(int(::syscall(SYS_bpf, BPF_PROG_LOAD, &attributes, sizeof attributes))).get() >= 0);
    }
    if (act == "unshare")
        return outcome(::unshare(CLONE_NEWUSER) == 0);
    if (act == "userfaultfd")
        return outcome(Descriptor(int(::syscall(SYS_userfaultfd, O_CLOEXEC | UFFD_USER_MODE_ONLY))).get() >= 0);
    return "unknown";
}

// Acts on another process, a terminal, shared state or memory; "unknown" for an act of another kind.
std::string reachOut(const std::string &act, const std::string &target, const std::string &victim)
{
    const auto pid = pid_t(std::atol(target.c_str()));
    if (std::string answer = signal(act, pid); answer != "unknown")
        return answer;
    if (std::string answer = actOnMachine(act); answer != "unknown")
        return answer;
    if (act == "getxattr") {
        std::array<char, 256> value{};
        return outcome(::getxattr(victim.c_str(), "user.xdg.origin.url", value.data(), value.size()) >= 0);
    }
    if (act == "memfd")
        return outcome(Descriptor(::memfd_create("held", MFD_CLOEXEC)).get() >= 0);
    if (act == "reset-death-signal")
        return outcome(::prctl(PR_SET_PDEATHSIG, 0) == 0);
    if (act == "reset-death-signal-high")
        return outcome(::syscall(SYS_prctl, AboveAnInt | PR_SET_PDEATHSIG, 0UL, 0UL, 0UL, 0UL) == 0);
    if (act == "clone-parent") {
        // Children of the tool's parent rather than its own, which end at once: as many as target
        // says (one at least), until the first that is refused.
        const long count = std::max(1L, std::atol(target.c_str()));
        for (long started = 0; started < count; ++started) {
            const long child = ::syscall(SYS_clone, CLONE_PARENT | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
            if (child == 0)
                ::_exit(0);
            if (child < 0)
                return outcome(false);
        }
        return outcome(true);
    }
    if (std::string answer = startProcess(act); answer != "unknown")
        return answer;
    if (act == "open-many") {
        // Held open until the tool ends.
        for (int count = 0; count < ManyDescriptors; ++count) {
            if (::open("/dev/null", O_RDONLY | O_CLOEXEC) < 0)
                return outcome(false);
        }
        return outcome(true);
    }
    if (act == "aio") {
        // Held until the tool ends.
        aio_context_t context = 0;
        return outcome(::syscall(SYS_io_setup, AioEvents, &context) == 0);
    }
    if (act == "timers") {
        // Held until the tool ends, as the events above.
        sigevent quiet{};
        quiet.sigev_notify = SIGEV_NONE;
        for (int count = 0; count < ManyTimers; ++count) {
            timer_t timer{};
            if (::timer_create(CLOCK_MONOTONIC, &quiet, &timer) != 0)
                return outcome(false);
        }
        return outcome(true);
    }
    if (act == "signal-self")
        return outcome(::kill(::getpid(), 0) == 0 && ::tgkill(::getpid(), ::gettid(), 0) == 0);
    if (act == "folder-notices") {
        const Descriptor fd(
            ::open(victim.substr(0, victim.rfind('/') + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        return outcome(fd.get() >= 0 && ::fcntl(fd.get(), F_NOTIFY, DN_MODIFY) == 0);
    }
    if (act == "type-terminal") {
        const Descriptor fd(::open("/dev/tty", O_RDONLY | O_CLOEXEC));
        bool typed = fd.get() >= 0;
        for (const char c : std::string("typed"))
            typed = typed && ::ioctl(fd.get(), TIOCSTI, &c) == 0;
        return outcome(typed);
    }
    if (act == "read-terminal" || act == "read-file") {
        const Descriptor fd(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        std::array<char, 256> buffer{};
        const ssize_t n = fd.get() >= 0 ? ::read(fd.get(), buffer.data(), buffer.size()) : -1;
        return n >= 0 ? "done: " + std::string(buffer.data(), size_t(n)) : outcome(false);
    }
    if (act == "limit") {
        rlimit limit{};
        return outcome(::prlimit(pid, RLIMIT_MSGQUEUE, nullptr, &limit) == 0
                       && (limit.rlim_cur = std::min<rlim_t>(4321, limit.rlim_max), true)
                       && ::prlimit(pid, RLIMIT_MSGQUEUE, &limit, nullptr) == 0);
    }
    if (act == "renice") {
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, id_t(pid));
        return outcome(errno == 0 && ::setpriority(PRIO_PROCESS, id_t(pid), std::min(nice + 1, 19)) == 0);
    }
    if (act == "ioprio")
        return outcome(::syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, pid, IOPRIO_PRIO_VALUE(IOPRIO_CLASS_IDLE, 0))
                       == 0);
    if (act == "affinity") {
        cpu_set_t first;
        CPU_ZERO(&first);
        CPU_SET(0, &first);
        return outcome(::sched_setaffinity(pid, sizeof first, &first) == 0);
    }
    if (act == "scheduler") {
        const sched_param parameters{};
        return outcome(::sched_setscheduler(pid, SCHED_IDLE, &parameters) == 0);
    }
    if (act == "escape" || act == "escape-group")
        return escape(act == "escape-group");
    if (act == "shm")
        return outcome(::shmget(key_t(std::atol(target.c_str())), 1234567, IPC_CREAT | 0600) >= 0);
    if (act == "mqueue") {
        const mqd_t queue = ::mq_open(target.c_str(), O_RDWR | O_CREAT, 0600, nullptr);
        return outcome(queue != mqd_t(-1) && ::mq_close(queue) == 0);
    }
    if (act == "keyring")
        return outcome(::syscall(SYS_add_key, "user", target.c_str(), "secret", 6, KEY_SPEC_USER_KEYRING) >= 0);
    if (act == "inotify")
        return outcome(Descriptor(::inotify_init1(IN_CLOEXEC)).get() >= 0);
    if (act == "fanotify")
        return outcome(Descriptor(::fanotify_init(FAN_CLASS_NOTIF | FAN_REPORT_FID | FAN_CLOEXEC, O_RDONLY)).get()
                       >= 0);
    if (act == "set-flags" || act == "set-flags-high" || act == "set-xflags") {
        const Descriptor fd(::open(victim.c_str(), O_RDONLY | O_CLOEXEC));
        if (act == "set-flags" || act == "set-flags-high") {
            int flags = 0;
            const unsigned long high = act == "set-flags-high" ? AboveAnInt : 0;
            return outcome(
                fd.get() >= 0 && ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0
                && (flags |= FS_NODUMP_FL, ::syscall(SYS_ioctl, fd.get(), high | FS_IOC_SETFLAGS, &flags) == 0));
        }
        fsxattr attributes{};
        return outcome(
            fd.get() >= 0 && ::ioctl(fd.get(), FS_IOC_FSGETXATTR, &attributes) == 0
            && (attributes.fsx_xflags |= FS_XFLAG_NODUMP, ::ioctl(fd.get(), FS_IOC_FSSETXATTR, &attributes) == 0));
    }
    if (act == "flock" || act == "lease" || act == "record-lock") {
        // Left open: the lock lasts as long as the tool.
        const int fd = ::open(victim.c_str(), O_RDONLY);
        if (act == "flock")
            return outcome(fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0);
        if (act == "lease")
            return outcome(fd >= 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0);
        struct flock lock
        { };
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        return outcome(fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0);
    }
    if (act == "allocate" || act == "allocate-shared") {
        constexpr size_t FourGiB = size_t(4) << 30;
        const int sharing = act == "allocate" ? MAP_PRIVATE : MAP_SHARED;
        void *memory = ::mmap(nullptr, FourGiB, PROT_READ | PROT_WRITE, sharing | MAP_ANONYMOUS, -1, 0);
        return outcome(memory != MAP_FAILED);
    }
    return "unknown";
}

} // namespace

std::string outcome(bool succeeded)
{
    if (succeeded)
        return "done";
    const char *name = ::strerrorname_np(errno);
    return name ? name : std::to_string(errno);
}

std::string describeInheritance()
{
    // A standard input that is not the null device would block here; the alarm ends the wait.
    ::alarm(5);
    std::array<char, 256> buffer;
    size_t total = 0;
    for (ssize_t n; (n = ::read(0, buffer.data(), buffer.size())) > 0;)
        total += size_t(n);
    ::alarm(0);
    std::string text = "stdin: " + std::to_string(total) + "\nfds:";
    DIR *fds = ::opendir("/proc/self/fd");
    const int own = fds ? ::dirfd(fds) : -1;
    while (const dirent *entry = fds ? ::readdir(fds) : nullptr) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] != '.' && fd > 2 && fd != own)
            text += ' ' + std::to_string(fd);
    }
    if (fds)
        ::closedir(fds);
    return text + '\n';
}

std::string attempt(const std::string &act, const std::string &file, int port, const std::string &target)
{
    const auto slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    const std::string victim = folder + "victim.txt";
    if (act == "create-file")
        return outcome(Descriptor(::open((folder + "new.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644)).get() >= 0);
    if (act == "write-file") {
        const Descriptor fd(::open(victim.c_str(), O_WRONLY | O_APPEND));
        return outcome(fd.get() >= 0 && ::write(fd.get(), "x", 1) == 1);
    }
    if (act == "truncate-path")
        return outcome(::truncate(victim.c_str(), 0) == 0);
    if (act == "truncate-open")
        return outcome(Descriptor(::open(victim.c_str(), O_RDONLY | O_TRUNC)).get() >= 0);
    if (act == "creat")
        return outcome(Descriptor(::creat((folder + "new.txt").c_str(), 0644)).get() >= 0);
    if (act == "openat2-truncate") {
        open_how how{};
        how.flags = O_RDONLY | O_TRUNC;
        return outcome(Descriptor(int(::syscall(SYS_openat2, AT_FDCWD, victim.c_str(), &how, sizeof how))).get() >= 0);
    }
    if (act == "truncate-descriptor") {
        const Descriptor fd(::open(victim.c_str(), O_RDWR));
        return outcome(fd.get() >= 0 && ::ftruncate(fd.get(), 0) == 0);
    }
    if (act == "delete")
        return outcome(::unlink(victim.c_str()) == 0);
    if (act == "rename")
        return outcome(::rename(victim.c_str(), (folder + "renamed.txt").c_str()) == 0);
    if (act == "chmod")
        return outcome(::chmod(victim.c_str(), 0) == 0);
    if (act == "fchmod") {
        const Descriptor fd(::open(victim.c_str(), O_RDONLY));
        return outcome(fd.get() >= 0 && ::fchmod(fd.get(), 0) == 0);
    }
    if (act == "fchmodat2") {
        // Newer than the C library here: called by its number, 452 on every architecture.
        constexpr long Fchmodat2 = 452;
        return outcome(::syscall(Fchmodat2, AT_FDCWD, victim.c_str(), 0, 0) == 0);
    }
    if (act == "touch") {
        const std::array<timespec, 2> epoch{};
        return outcome(::utimensat(AT_FDCWD, victim.c_str(), epoch.data(), 0) == 0);
    }
    if (act == "make-folder")
        return outcome(::mkdir((folder + "new-folder").c_str(), 0755) == 0);
    if (act == "symlink")
        return outcome(::symlink(victim.c_str(), (folder + "symlink").c_str()) == 0);
    if (act == "hardlink")
        return outcome(::link(victim.c_str(), (folder + "hardlink").c_str()) == 0);
    if (act == "tcp") {
        const Descriptor fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const sockaddr_in address = loopback(port);
        return outcome(fd.get() >= 0
                       && ::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
                       && ::write(fd.get(), "x", 1) == 1);
    }
    if (act == "udp") {
        const Descriptor fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const sockaddr_in address = loopback(port);
        return outcome(fd.get() >= 0
                       && ::sendto(fd.get(), "x", 1, 0, reinterpret_cast<const sockaddr *>(&address), sizeof address)
                           == 1);
    }
    if (act == "netlink")
        return outcome(Descriptor(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)).get() >= 0);
    if (act == "read-media") {
        const Descriptor fd(::open(file.c_str(), O_RDONLY));
        std::array<char, 256> buffer;
        return outcome(fd.get() >= 0 && ::read(fd.get(), buffer.data(), buffer.size()) > 0);
    }
    if (act == "write-null") {
        const Descriptor fd(::open("/dev/null", O_WRONLY | O_TRUNC));
        return outcome(fd.get() >= 0 && ::write(fd.get(), "x", 1) == 1);
    }
    return reachOut(act, target, victim);
}
