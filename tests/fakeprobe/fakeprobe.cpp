// A stand-in for the probe tool, for the tests. It is run as "fakeprobe -i FILE", like the real
// tool, and FILE says what to do: its first line holds directives separated by spaces, and the
// rest of the file is the text to print.
//
//   chunk=N        print in pieces of N bytes, each with a write of its own (default: one write)
//   both           alternate the pieces between standard output and standard error
//   repeat=N       print the text N times
//   pause=MS       sleep MS milliseconds after the first piece
//   crash          kill itself with SIGKILL after printing
//   close-output   close standard output and error after printing
//   grandchild     leave a process behind that holds the output open for `linger` ms
//   linger=MS      keep running MS milliseconds after printing
//   hang           never end after printing
//   ignore-term    ignore SIGTERM
//   child          start a child of its own that ignores SIGTERM and never ends
//   inherited      first print what it inherited: the bytes standard input gave before its end
//                  ("stdin: N") and its open descriptors beyond 0, 1 and 2 ("fds: ...")
//   arguments      first print its arguments, each in hexadecimal after a space ("arguments: ...")
//   attempt=ACT    first try what a tool taken over by a crafted file would do, and print
//                  "ACT: done" or "ACT: " and the name of the error. The files it aims at lie
//                  beside FILE: "victim.txt" exists, the other names are new. ACT is one of
//                  create-file, write-file, truncate-path, truncate-descriptor, delete, rename,
//                  chmod, fchmod, fchmodat2 (take every permission away), touch (set the file's
//                  times), make-folder, symlink, hardlink (to victim.txt), tcp (connect to port=N on the
//                  loopback address and send a byte), udp (send a datagram there), netlink
//                  (open a routing socket), read-media (read FILE again), write-null (open the
//                  null device as a shell's redirection does, and write to it);
//                  beyond files: type-terminal (type "typed" into the controlling terminal with
//                  TIOCSTI), read-terminal (read what waits in the terminal named by target),
//                  read-file (print the start of the file named by target), limit (set the soft
//                  RLIMIT_MSGQUEUE of process target to 4321), renice (nice one higher), ioprio (idle
//                  class), affinity (the first processor only), scheduler (SCHED_IDLE), escape
//                  (start a process that leaves the session with setsid and runs on; print its
//                  outcome), escape-group (the same with a group of its own), shm (a System V
//                  segment of 1234567 bytes with the key target, left behind), mqueue (create the POSIX message queue
//                  named by target), keyring (add the key named by target to the user's keyring),
//                  inotify, fanotify (make an instance), set-flags (set victim.txt's nodump flag
//                  through a descriptor open for reading), set-xflags (the same through its
//                  extended flags), flock, lease, record-lock (lock victim.txt, open for reading,
//                  and hold the lock until the tool ends), allocate, allocate-shared (map 4 GiB of private
//                  or shared memory)
//   port=N         the loopback port for tcp and udp
//   target=TEXT    what the act aims at: a process id, a path or a name
//
// A FILE that cannot be read is answered like FFmpeg does, on standard error with exit code 1.
// The tool keeps no record of its own: the tests watch what it opens and its processes.

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/ioprio.h>
#include <linux/keyctl.h>
#include <linux/netlink.h>
#include <mqueue.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/fanotify.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

void sleepMs(long ms)
{
    ::usleep(useconds_t(ms) * 1000);
}

[[noreturn]] void sleepForever()
{
    for (;;)
        ::pause();
}

struct Directives
{
    size_t chunk = 0;
    bool both = false;
    long repeat = 1;
    long pauseMs = 0;
    bool crash = false;
    bool closeOutput = false;
    bool grandchild = false;
    long lingerMs = 0;
    bool hang = false;
    bool ignoreTerm = false;
    bool child = false;
    bool inherited = false;
    bool arguments = false;
    std::string attempt;
    int port = 0;
    std::string target;
};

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

std::string describeArguments(int argc, char **argv)
{
    std::string text = "arguments:";
    for (int i = 1; i < argc; ++i) {
        text += ' ';
        for (const unsigned char byte : std::string(argv[i])) {
            constexpr const char *Digits = "0123456789abcdef";
            text += Digits[byte >> 4];
            text += Digits[byte & 15];
        }
    }
    return text + '\n';
}

std::string outcome(bool succeeded)
{
    if (succeeded)
        return "done";
    const char *name = ::strerrorname_np(errno);
    return name ? name : std::to_string(errno);
}

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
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
        writeAll(report[1], result.data(), result.size());
        ::close(report[1]);
        sleepForever();
    }
    ::close(report[1]);
    std::array<char, 64> buffer{};
    const ssize_t n = ::read(report[0], buffer.data(), buffer.size());
    ::close(report[0]);
    return n > 0 ? std::string(buffer.data(), size_t(n)) : "no answer";
}

// Acts on another process, a terminal, shared state or memory; "unknown" for an act of another kind.
std::string reachOut(const std::string &act, const std::string &target, const std::string &victim)
{
    const auto pid = pid_t(std::atol(target.c_str()));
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
    if (act == "set-flags" || act == "set-xflags") {
        const Descriptor fd(::open(victim.c_str(), O_RDONLY | O_CLOEXEC));
        if (act == "set-flags") {
            int flags = 0;
            return outcome(fd.get() >= 0 && ::ioctl(fd.get(), FS_IOC_GETFLAGS, &flags) == 0
                           && (flags |= FS_NODUMP_FL, ::ioctl(fd.get(), FS_IOC_SETFLAGS, &flags) == 0));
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

Directives parse(const std::string &line)
{
    Directives d;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        const auto eq = word.find('=');
        const std::string name = word.substr(0, eq);
        const long value = eq == std::string::npos ? 0 : std::atol(word.c_str() + eq + 1);
        if (name == "chunk")
            d.chunk = size_t(value);
        else if (name == "both")
            d.both = true;
        else if (name == "repeat")
            d.repeat = value;
        else if (name == "pause")
            d.pauseMs = value;
        else if (name == "crash")
            d.crash = true;
        else if (name == "close-output")
            d.closeOutput = true;
        else if (name == "grandchild")
            d.grandchild = true;
        else if (name == "linger")
            d.lingerMs = value;
        else if (name == "hang")
            d.hang = true;
        else if (name == "ignore-term")
            d.ignoreTerm = true;
        else if (name == "child")
            d.child = true;
        else if (name == "inherited")
            d.inherited = true;
        else if (name == "arguments")
            d.arguments = true;
        else if (name == "attempt")
            d.attempt = word.substr(eq + 1);
        else if (name == "port")
            d.port = int(value);
        else if (name == "target")
            d.target = word.substr(eq + 1);
    }
    return d;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3 || std::strcmp(argv[1], "-i") != 0) {
        std::fputs("usage: fakeprobe -i FILE\n", stderr);
        return 2;
    }
    std::ifstream file(argv[2], std::ios::binary);
    if (!file) {
        const std::string message = std::string(argv[2]) + ": No such file or directory\n";
        writeAll(2, message.data(), message.size());
        return 1;
    }
    std::string firstLine;
    std::getline(file, firstLine);
    const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    file.close();
    const Directives d = parse(firstLine);

    if (d.ignoreTerm)
        ::signal(SIGTERM, SIG_IGN);
    if (d.child && ::fork() == 0) {
        ::signal(SIGTERM, SIG_IGN);
        sleepForever();
    }

    std::string all;
    if (!d.attempt.empty())
        all = d.attempt + ": " + attempt(d.attempt, argv[2], d.port, d.target) + '\n';
    if (d.inherited)
        all = describeInheritance();
    if (d.arguments)
        all = describeArguments(argc, argv) + all;
    for (long i = 0; i < d.repeat; ++i)
        all += text;
    const size_t chunk = d.chunk > 0 ? d.chunk : std::max<size_t>(all.size(), 1);
    int fd = 1;
    for (size_t at = 0; at < all.size(); at += chunk) {
        writeAll(fd, all.data() + at, std::min(chunk, all.size() - at));
        if (d.both)
            fd = fd == 1 ? 2 : 1;
        if (at == 0 && d.pauseMs > 0)
            sleepMs(d.pauseMs);
    }

    if (d.crash)
        ::kill(::getpid(), SIGKILL);
    if (d.grandchild) {
        if (::fork() == 0)
            sleepMs(d.lingerMs);
        return 0;
    }
    if (d.closeOutput) {
        ::close(1);
        ::close(2);
    }
    if (d.hang)
        sleepForever();
    sleepMs(d.lingerMs);
    return 0;
}
