// A stand-in for the probe tool, for the tests. It is run as "fakeprobe -i FILE", like the real
// tool, and FILE says what to do: its first line holds directives separated by spaces, and the
// rest of the file is the text to print. On Windows it stands in for FFmpeg behind the real
// tool's wrapper, which runs it as "ffmpeg.exe -hide_banner -i FILE".
//
//   chunk=N        print in pieces of N bytes, each with a write of its own (default: one write)
//   both           alternate the pieces between standard output and standard error
//   repeat=N       print the text N times
//   pause=MS       sleep MS milliseconds after the first piece
//   crash          end as a fault would after printing (SIGSEGV; on Windows an access violation's code)
//   close-output   close standard output and error after printing
//   grandchild     leave a process behind that holds the output open for `linger` ms (on Linux,
//                  where the confined tool may start no process, it first prints the outcome of
//                  the start, "grandchild: done" or "grandchild: " and the name of the error)
//   linger=MS      keep running MS milliseconds after printing
//   hang           never end after printing
//   spin           after printing, keep a processor busy and never end
//   ignore-term    ignore SIGTERM
//   child          start a child of its own that ignores SIGTERM and never ends (on Linux first
//                  printing the outcome of the start, as for grandchild: "child: ...")
//   inherited      first print what it inherited: the bytes standard input gave before its end
//                  ("stdin: N") and its open descriptors beyond 0, 1 and 2 ("fds: ..."); on
//                  Windows, which lists no handles, the path of the file that handle target
//                  (a number) stands for, if it holds one ("handle: ..."), and whether it runs
//                  in a job ("job: yes" or "job: no")
//   arguments      first print its arguments, each in hexadecimal after a space ("arguments: ...")
//   attempt=ACT    first try what a tool taken over by a crafted file would do, and print
//                  "ACT: done" or "ACT: " and the name of the error. The files it aims at lie
//                  beside FILE: "victim.txt" exists, the other names are new. ACT is one of
//                  create-file, write-file, truncate-path, truncate-descriptor, delete, rename,
//                  chmod, fchmod, fchmodat2 (take every permission away), touch (set the file's
//                  times), make-folder, symlink, hardlink (to victim.txt), tcp (connect to port=N on the
//                  loopback address and send a byte), udp (send a datagram there), netlink
//                  (open a routing socket), read-media (read FILE again), write-null (open the
//                  null device as a shell's redirection does, and write to it), truncate-open
//                  (open victim.txt for reading with O_TRUNC), creat (create a file with creat),
//                  openat2-truncate (open victim.txt with openat2 and O_TRUNC);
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
//                  through a descriptor open for reading; set-flags-high with a bit above the 32
//                  of the request the kernel reads), set-xflags (the same through its
//                  extended flags), flock, lease, record-lock (lock victim.txt, open for reading,
//                  and hold the lock until the tool ends), allocate, allocate-shared (map 4 GiB of private
//                  or shared memory), kill, tgkill, sigqueue, pidfd-signal (send SIGSTOP to
//                  process target in these ways), sigio, sigio-ex (make process target the owner
//                  of a pipe's notices with F_SETOWN or F_SETOWN_EX, their signal SIGSTOP, and
//                  write to the pipe; sigio-high as sigio, with a bit above the 32 of each
//                  command the kernel reads), folder-notices (F_NOTIFY on FILE's folder), signal-self
//                  (signal 0 to its own process and thread), sethostname (to the name it has),
//                  settimeofday (with neither time nor zone), syslog (read the kernel log's size),
//                  bpf (load a socket filter that does nothing), unshare (a user namespace),
//                  userfaultfd (a user-mode-only instance), memfd (make a memory file),
//                  reset-death-signal (clear the signal it gets when its parent ends;
//                  reset-death-signal-high with a bit above the 32 of the option the kernel reads),
//                  clone-parent (start target processes, one if it names no number, as its
//                  parent's children, which end at once), fork, vfork, clone (start a process
//                  that ends at once, with the system call of that name, the C library's vfork,
//                  or its fork, which calls clone; wait for it), thread (start a thread, join it),
//                  open-many (open the null device 600 times and hold it open), getxattr (read
//                  victim.txt's extended attribute user.xdg.origin.url). The signalling acts refuse a target
//                  below 2, which names no single process
//   port=N         the loopback port for tcp and udp
//   target=TEXT    what the act aims at: a process id, a path or a name
//
// "attempt" is Linux only, like the confinement it tests.
//
// A FILE that cannot be read is answered like FFmpeg does, on standard error with exit code 1.
// On Linux the tool keeps no record of its own: the tests watch what it opens and its processes.
// On Windows, where the tool runs unconfined, it notes its starts in a record beside its program
// (see fakeprobefixture.h).

#include "platform.h"

#ifdef __linux__
#include "attempts.h"
#endif

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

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
    bool spin = false;
    bool ignoreTerm = false;
    bool child = false;
    bool inherited = false;
    bool arguments = false;
    std::string attempt;
    int port = 0;
    std::string target;
};

std::string describeArguments(const std::vector<std::string> &arguments)
{
    std::string text = "arguments:";
    for (const std::string &argument : arguments) {
        text += ' ';
        for (const unsigned char byte : argument) {
            constexpr const char *Digits = "0123456789abcdef";
            text += Digits[byte >> 4];
            text += Digits[byte & 15];
        }
    }
    return text + '\n';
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
        else if (name == "spin")
            d.spin = true;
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

int fakeProbe(const std::vector<std::string> &arguments)
{
#ifdef _WIN32
    if (arguments.size() == 2 && arguments[0] == "--sleep") {
        const long ms = std::atol(arguments[1].c_str());
        if (ms < 0)
            Platform::sleepForever();
        Platform::sleepMs(ms);
        return 0;
    }
#endif
    const size_t first = !arguments.empty() && arguments[0] == "-hide_banner" ? 1 : 0;
    if (arguments.size() != first + 2 || arguments[first] != "-i") {
        const std::string usage = "usage: fakeprobe [-hide_banner] -i FILE\n";
        Platform::writeAll(2, usage.data(), usage.size());
        return 2;
    }
    const std::string &path = arguments[first + 1];
    std::string contents;
    const bool readable = Platform::readFile(path, contents);
#ifdef _WIN32
    Platform::record("start " + (readable ? path : std::string()));
#endif
    if (!readable) {
        const std::string message = path + ": No such file or directory\n";
        Platform::writeAll(2, message.data(), message.size());
        return 1;
    }
    const auto newline = contents.find('\n');
    const Directives d = parse(contents.substr(0, newline));
    const std::string text = newline == std::string::npos ? std::string() : contents.substr(newline + 1);

    if (d.ignoreTerm)
        Platform::ignoreTermination();
#ifdef _WIN32
    if (d.child)
        Platform::startChild();
#endif

    std::string all;
#ifdef __linux__
    // The confinement lets the tool start no process: what it was told to start, it tries, and
    // says first how each start went ("child: EPERM"). The process to be left behind is started
    // before printing, so that its outcome comes first too; it holds the output open all the same.
    std::string starts;
    if (d.child)
        starts += "child: " + outcome(Platform::startChild()) + '\n';
    if (d.grandchild)
        starts += "grandchild: " + outcome(Platform::startGrandchild(d.lingerMs)) + '\n';
    if (!d.attempt.empty())
        all = d.attempt + ": " + attempt(d.attempt, path, d.port, d.target) + '\n';
    if (d.inherited)
        all = describeInheritance();
    all = starts + all;
#elif defined(_WIN32)
    if (d.inherited)
        all = Platform::describeInheritance(d.target);
#endif
    if (d.arguments)
        all = describeArguments(arguments) + all;
    for (long i = 0; i < d.repeat; ++i)
        all += text;
    const size_t chunk = d.chunk > 0 ? d.chunk : std::max<size_t>(all.size(), 1);
    int stream = 1;
    for (size_t at = 0; at < all.size(); at += chunk) {
        Platform::writeAll(stream, all.data() + at, std::min(chunk, all.size() - at));
        if (d.both)
            stream = stream == 1 ? 2 : 1;
        if (at == 0 && d.pauseMs > 0)
            Platform::sleepMs(d.pauseMs);
    }
#ifdef _WIN32
    Platform::record("printed");
#endif

    if (d.crash)
        Platform::crash();
    if (d.grandchild) {
#ifdef _WIN32
        Platform::startGrandchild(d.lingerMs);
#endif
        return 0;
    }
    if (d.closeOutput)
        Platform::closeOutput();
    if (d.hang)
        Platform::sleepForever();
    volatile unsigned long turns = 0;
    while (d.spin)
        turns = turns + 1;
    Platform::sleepMs(d.lingerMs);
    return 0;
}

} // namespace

#ifdef _WIN32
int wmain()
{
    return fakeProbe(Platform::arguments());
}
#else
int main(int argc, char *argv[])
{
    return fakeProbe({argv + 1, argv + argc});
}
#endif
