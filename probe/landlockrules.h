#pragma once

#include "landlockabi.h"

#include <QByteArray>

#include <cstdint>
#include <span>
#include <string_view>

// The Landlock ruleset that the tool runs under, made in the parent for the version in use: the
// rights it handles (reading, running and changing files; at later versions also device ioctls,
// TCP, signals and abstract sockets), and the system's paths beneath which it grants some back.
// The child adds the rules from what is ready here, with those for its run's own paths (RunPaths).
class LandlockRules
{
public:
    // A path beneath which the tool gets the rights in access, as far as the ruleset handles them.
    struct Grant
    {
        const char *path;
        std::uint64_t access;
    };
    static constexpr std::uint64_t ReadAccess = LandlockAbi::FsReadFile | LandlockAbi::FsReadDir;
    static constexpr std::uint64_t RunAccess = LandlockAbi::FsExecute | ReadAccess;

    // The Landlock version the running kernel speaks; 0 where it has none.
    static int kernelVersion();

    explicit LandlockRules(int version);

    LandlockRules(const LandlockRules &) = delete;
    LandlockRules &operator=(const LandlockRules &) = delete;

    int version() const { return m_version; }
    // The ruleset's attributes, and how much of them this version knows.
    const LandlockAbi::RulesetAttr &ruleset() const { return m_ruleset; }
    unsigned rulesetSize() const { return m_rulesetSize; }
    // What the tool may read and run of the system's folders.
    static std::span<const Grant> systemRoots();
    // The paths in /etc that every user may read, each ended by a NUL, for ReadAccess.
    std::string_view settingsFiles() const
    {
        return {m_settingsFiles.constData(), std::size_t(m_settingsFiles.size())};
    }

private:
    int m_version = 0;
    LandlockAbi::RulesetAttr m_ruleset;
    unsigned m_rulesetSize = 0;
    QByteArray m_settingsFiles;
};
