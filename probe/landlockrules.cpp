#include "landlockrules.h"

#include "readablepaths.h"

#include <array>

using namespace Qt::StringLiterals;
using namespace LandlockAbi;

namespace {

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

using Grant = LandlockRules::Grant;
constexpr std::uint64_t ReadAccess = LandlockRules::ReadAccess;
constexpr std::uint64_t RunAccess = LandlockRules::RunAccess;

// What the tool may read and run besides its own folder and the media, found by watching FFmpeg
// probe files: its programs and libraries, the system's settings, what it learns about itself and
// the processors from /proc and /sys, and the devices every program may use.
constexpr std::array SystemRoots = {
    Grant{"/usr", RunAccess},
    Grant{"/lib", RunAccess},
    Grant{"/lib64", RunAccess},
    Grant{"/lib32", RunAccess},
    Grant{"/libx32", RunAccess},
    Grant{"/bin", RunAccess},
    Grant{"/sbin", RunAccess},
    Grant{"/opt", RunAccess},
    // /etc: its names; what the tool may read in it is worked out once (readableByEveryone).
    Grant{"/etc", FsReadDir},
    // Opened in the child, this is the tool's own folder in /proc, which it keeps across exec.
    Grant{"/proc/self", ReadAccess},
    Grant{"/proc/filesystems", ReadAccess},
    Grant{"/sys/devices/system/cpu", ReadAccess},
    Grant{"/sys/devices/system/node", ReadAccess},
    // A tool may open the null device for writing, with O_TRUNC as a shell's redirection does.
    Grant{"/dev/null", FsReadFile | FsWriteFile | FsTruncate},
    Grant{"/dev/zero", FsReadFile},
    Grant{"/dev/urandom", FsReadFile},
    Grant{"/dev/random", FsReadFile},
};

} // namespace

int LandlockRules::kernelVersion()
{
    const long spoken = createRuleset(nullptr, 0, CreateRulesetVersion);
    return spoken > 0 ? int(spoken) : 0;
}

LandlockRules::LandlockRules(int version)
    : m_version(version)
    , m_rulesetSize(rulesetAttrSize(version))
    , m_settingsFiles(joinedPaths(readableByEveryone(u"/etc"_s)))
{
    m_ruleset.handledAccessFs = changingFsRights(version) | FsExecute | FsReadFile | FsReadDir;
    if (version >= FirstWithIoctlDev)
        m_ruleset.handledAccessFs |= FsIoctlDev;
    if (version >= FirstWithNet)
        m_ruleset.handledAccessNet = NetBindTcp | NetConnectTcp;
    if (version >= FirstWithScopes)
        m_ruleset.scoped = ScopeAbstractUnixSocket | ScopeSignal;
}

std::span<const Grant> LandlockRules::systemRoots()
{
    return SystemRoots;
}
