#include "confinedchild.h"

#include "confinement.h"
#include "runpaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/openat2.h>
#include <linux/seccomp.h>
#include <linux/securebits.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string_view>

using namespace LandlockAbi;

namespace {

// Ends the child before the tool starts, where what was named could not be put in place, saying
// so on standard error: "its <what> could not be applied (<error's name>)".
[[noreturn]] void refuseToStart(const char *what, int error) noexcept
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

// Closes fd, keeping errno as it was.
void closeKeepingError(int fd) noexcept
{
    const int error = errno;
    ::close(fd);
    errno = error;
}

// The number a name of /proc/self/fd stands for, or -1 for "." and "..".
int descriptorNamed(const char *name) noexcept
{
    int fd = 0;
    for (const char *digit = name; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9')
            return -1;
        fd = fd * 10 + (*digit - '0');
    }
    return name[0] == '\0' ? -1 : fd;
}

// Marks every descriptor above the standard streams close-on-exec, so that the tool inherits none
// of ours. Kernels before 5.11 refuse close_range's flag (before 5.9 the call itself); there each
// descriptor that /proc lists is marked by itself. Only system calls, on a small buffer of the
// stack, as between fork and exec. False, with errno set, where neither way works.
bool markDescriptorsCloseOnExec() noexcept
{
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return true;
    const int folder = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    alignas(dirent64) std::array<char, 512> entries{};
    ssize_t length = 0;
    bool marked = true;
    while (marked && (length = ::getdents64(folder, entries.data(), entries.size())) > 0) {
        for (ssize_t offset = 0; marked && offset < length;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(entries.data() + offset);
            offset += entry->d_reclen;
            const int fd = descriptorNamed(entry->d_name);
            marked = fd <= STDERR_FILENO || ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
        }
    }
    closeKeepingError(folder);
    return marked && length == 0;
}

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
    return rule.allowedAccess == 0 || addRule(ruleset, RulePathBeneath, &rule) == 0;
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

// Walks a list of paths, each ended by a NUL, while step(path) holds; whether it held for all.
template <typename Step> bool eachPath(std::string_view paths, Step step) noexcept
{
    for (std::size_t at = 0; at < paths.size(); at += std::strlen(paths.data() + at) + 1) {
        if (!step(paths.data() + at))
            return false;
    }
    return true;
}

// Lets the tool read the listed files of the media's folder. Each is opened beneath the folder's
// descriptor without following any link, so that a name renamed or linked since it was listed
// leads to nothing outside the folder (and is left out); only regular files with no other name
// get a rule.
[[gnu::noinline]] bool allowFolderFiles(int ruleset, std::uint64_t handled, int folder, std::string_view files) noexcept
{
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    return eachPath(files, [&](const char *name) {
        const auto fd = int(::syscall(SYS_openat2, folder, name, &how, sizeof how));
        if (fd < 0)
            return true;
        const bool allowed = allowBeneath(ruleset, handled, fd, FsReadFile, Named::FileOfItsOwn);
        closeKeepingError(fd);
        return allowed;
    });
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

bool addLandlockRules(int ruleset, const LandlockRules &rules, const RunPaths &paths) noexcept
{
    const std::uint64_t handled = rules.ruleset().handledAccessFs;
    const auto systemRoots = LandlockRules::systemRoots();
    if (!std::all_of(systemRoots.begin(), systemRoots.end(),
                     [&](const LandlockRules::Grant &root) { return allow(ruleset, handled, root.path, root.access); }))
        return false;
    if (!eachPath(rules.settingsFiles(),
                  [&](const char *path) { return allow(ruleset, handled, path, LandlockRules::ReadAccess); }))
        return false;
    // Of the media's folder its names, and of its files those listed: not the hidden ones.
    return allow(ruleset, handled, paths.toolFolder(), LandlockRules::RunAccess)
        && allow(ruleset, handled, paths.toolTargetFolder(), LandlockRules::RunAccess)
        && allowBeneath(ruleset, handled, paths.media(), LandlockRules::ReadAccess)
        && allowBeneath(ruleset, handled, paths.mediaFolder(), FsReadDir)
        && (paths.mediaFolder() < 0 || allowFolderFiles(ruleset, handled, paths.mediaFolder(), paths.folderFiles()));
}

bool refuseSignalsToOthers(std::uint32_t architecture) noexcept
{
    std::array<sock_filter, SignalFilterLength> filter = signalFilter(architecture, ::getpid());
    const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

} // namespace

void confineChild(const Confinement &confinement, const RunPaths &paths, int accountFd, pid_t parent) noexcept
{
    // A session of its own: no controlling terminal to type into or read from, and a group of its
    // own, which lets the run end the tool together with anything it starts.
    ::setsid();
    // The tool ends with us, also when we are killed or crash. Should we have gone before the
    // request took effect, the tool is not started.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        refuseToStart("death signal", errno);
    if (::getppid() != parent)
        ::_exit(ToolNotStartedExitCode);
    // Qt leaves our other descriptors open in the child. Marking them close-on-exec (rather than
    // closing them here) keeps QProcess's own start-up report pipe working.
    if (!markDescriptorsCloseOnExec())
        refuseToStart("close-on-exec marks", errno);

    const auto applied = [accountFd](const char *layer) {
        if (::write(accountFd, layer, std::strlen(layer)) < 0)
            return;
    };

    // A crash leaves no core file of a process that may hold what it read.
    if (!lowerLimit(RLIMIT_CORE, 0) || !lowerLimit(RLIMIT_AS, Confinement::AddressSpaceLimit)
        || !lowerLimit(RLIMIT_NOFILE, Confinement::DescriptorLimit)
        || !lowerLimit(RLIMIT_CPU, confinement.processorTimeLimit())
        || !lowerLimit(RLIMIT_SIGPENDING, Confinement::PendingSignalLimit))
        refuseToStart("limits", errno);
    applied("limits;");

    // Also what lets an unprivileged process install the other two layers.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        refuseToStart("no_new_privs", errno);
    applied("no_new_privs;");

    const LandlockRules &landlock = confinement.landlock();
    if (landlock.version() > 0) {
        const long ruleset = createRuleset(&landlock.ruleset(), landlock.rulesetSize(), 0);
        if (ruleset < 0)
            refuseToStart("Landlock ruleset", errno);
        if (!addLandlockRules(int(ruleset), landlock, paths) || restrictSelf(int(ruleset)) != 0)
            refuseToStart("Landlock ruleset", errno);
        ::close(int(ruleset));
        // The version is one digit: Linux has 7 of them so far.
        std::array<char, 12> named = {"Landlock 0;"};
        named[9] = char('0' + std::min(landlock.version(), 9));
        applied(named.data());
    }

    if (!dropCapabilities())
        refuseToStart("capability drop", EPERM);
    applied("no capabilities;");

    if (confinement.hasSeccomp()) {
        const SeccompFilter &filter = confinement.seccomp();
        // The filter could not be built in the parent.
        if (!filter.isValid())
            refuseToStart("seccomp filter", filter.error());
        if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter.program(), 0, 0) != 0)
            refuseToStart("seccomp filter", errno);
        applied("seccomp filter;");
        if (landlock.version() < FirstWithScopes) {
            if (!refuseSignalsToOthers(confinement.nativeArchitecture()))
                refuseToStart("filter of signals", errno);
            applied("filter of signals;");
        }
    }
}
