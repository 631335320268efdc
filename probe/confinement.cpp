#include "confinement.h"

#include <fcntl.h>
#include <linux/seccomp.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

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

// Describing a local file needs no socket of any family. io_uring is refused too: its socket
// operation would create one without the socket system call.
bool addRules(scmp_filter_ctx filter)
{
    for (const int call : MetadataCalls)
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0);
    for (const int call : NewerMetadataCalls)
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0);
    return seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 0) == 0
        && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socket), 0) == 0
        && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EACCES), SCMP_SYS(socketpair), 0) == 0
        && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(truncate), 0) == 0
        && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(io_uring_setup), 0) == 0;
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

} // namespace

const Confinement &Confinement::prepared()
{
    static const Confinement confinement;
    return confinement;
}

Confinement::Confinement()
    : m_landlockVersion(kernelLandlockVersion())
    , m_rulesetSize(rulesetAttrSize(m_landlockVersion))
    , m_filter(buildFilter())
{
    m_ruleset.handledAccessFs = changingFsRights(m_landlockVersion);
    if (m_landlockVersion >= FirstWithNet)
        m_ruleset.handledAccessNet = NetBindTcp | NetConnectTcp;
    if (m_landlockVersion >= FirstWithScopes)
        m_ruleset.scoped = ScopeAbstractUnixSocket | ScopeSignal;
    // A tool may open the null device for writing, with O_TRUNC as a shell's redirection does.
    m_nullDeviceAccess = FsWriteFile | (m_landlockVersion >= FirstWithTruncate ? FsTruncate : 0);
    m_program.len = static_cast<unsigned short>(m_filter.size());
    m_program.filter = m_filter.data();
}

void Confinement::apply() const noexcept
{
    // Also what lets an unprivileged process install the other two layers.
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);

    if (m_landlockVersion > 0) {
        const long ruleset = landlockCreateRuleset(&m_ruleset, m_rulesetSize, 0);
        if (ruleset >= 0) {
            const int fd = int(ruleset);
            PathBeneathAttr nullDevice;
            nullDevice.allowedAccess = m_nullDeviceAccess;
            nullDevice.parentFd = ::open("/dev/null", O_PATH | O_CLOEXEC);
            if (nullDevice.parentFd >= 0) {
                landlockAddRule(fd, RulePathBeneath, &nullDevice);
                ::close(nullDevice.parentFd);
            }
            landlockRestrictSelf(fd);
            ::close(fd);
        }
    }

    if (m_program.len > 0)
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &m_program, 0, 0);
}
