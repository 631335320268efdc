#pragma once

// The parts of the kernel's Landlock interface that we use, from its documented ABI, whose values
// never change. Debian 12's kernel headers know versions 1 and 2 only, while the kernels it runs on
// may speak later ones: the rights and the longer ruleset layout of later versions are declared
// here, under names of our own so that they never clash with a newer <linux/landlock.h>.

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace LandlockAbi {

// landlock_create_ruleset() flag: return the highest version the kernel speaks.
constexpr std::uint32_t CreateRulesetVersion = 1U << 0;
// landlock_add_rule() rule type: a file or a folder and everything beneath it.
constexpr int RulePathBeneath = 1;

// Filesystem rights, with the version that introduced each.
constexpr std::uint64_t FsExecute = 1ULL << 0;
constexpr std::uint64_t FsWriteFile = 1ULL << 1;
constexpr std::uint64_t FsReadFile = 1ULL << 2;
constexpr std::uint64_t FsReadDir = 1ULL << 3;
constexpr std::uint64_t FsRemoveDir = 1ULL << 4;
constexpr std::uint64_t FsRemoveFile = 1ULL << 5;
constexpr std::uint64_t FsMakeChar = 1ULL << 6;
constexpr std::uint64_t FsMakeDir = 1ULL << 7;
constexpr std::uint64_t FsMakeReg = 1ULL << 8;
constexpr std::uint64_t FsMakeSock = 1ULL << 9;
constexpr std::uint64_t FsMakeFifo = 1ULL << 10;
constexpr std::uint64_t FsMakeBlock = 1ULL << 11;
constexpr std::uint64_t FsMakeSym = 1ULL << 12;
constexpr std::uint64_t FsRefer = 1ULL << 13; // version 2
constexpr std::uint64_t FsTruncate = 1ULL << 14; // version 3
constexpr std::uint64_t FsIoctlDev = 1ULL << 15; // version 5
// The rights that a rule for a file (rather than a folder) may grant.
constexpr std::uint64_t FsFileRights = FsExecute | FsWriteFile | FsReadFile | FsTruncate | FsIoctlDev;

// Network rights, version 4.
constexpr std::uint64_t NetBindTcp = 1ULL << 0;
constexpr std::uint64_t NetConnectTcp = 1ULL << 1;

// Scopes, version 6.
constexpr std::uint64_t ScopeAbstractUnixSocket = 1ULL << 0;
constexpr std::uint64_t ScopeSignal = 1ULL << 1;

constexpr int FirstWithRefer = 2;
constexpr int FirstWithTruncate = 3;
constexpr int FirstWithNet = 4;
constexpr int FirstWithIoctlDev = 5;
constexpr int FirstWithScopes = 6;

// struct landlock_ruleset_attr as version 6 and later know it. Earlier versions accept only its
// beginning: pass the size that the running version knows (rulesetAttrSize).
struct RulesetAttr
{
    std::uint64_t handledAccessFs = 0;
    std::uint64_t handledAccessNet = 0; // version 4
    std::uint64_t scoped = 0; // version 6
};

constexpr unsigned rulesetAttrSize(int version)
{
    if (version >= FirstWithScopes)
        return sizeof(RulesetAttr);
    if (version >= FirstWithNet)
        return 2 * sizeof(std::uint64_t);
    return sizeof(std::uint64_t);
}

// struct landlock_path_beneath_attr, which the kernel declares packed.
struct __attribute__((packed)) PathBeneathAttr
{
    std::uint64_t allowedAccess = 0;
    std::int32_t parentFd = -1;
};
static_assert(sizeof(PathBeneathAttr) == 12);

// The three system calls, which the C library does not wrap. Only system calls: the child calls
// them between fork and exec.
inline long createRuleset(const RulesetAttr *attr, unsigned size, std::uint32_t flags) noexcept
{
    return ::syscall(SYS_landlock_create_ruleset, attr, size, flags);
}

inline long addRule(int ruleset, int type, const void *attr) noexcept
{
    return ::syscall(SYS_landlock_add_rule, ruleset, type, attr, 0U);
}

inline long restrictSelf(int ruleset) noexcept
{
    return ::syscall(SYS_landlock_restrict_self, ruleset, 0U);
}

} // namespace LandlockAbi
