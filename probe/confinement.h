#pragma once

#include "landlockabi.h"

#include <linux/filter.h>

#include <vector>

// What the probe tool may do, taken away before it starts: it may read and run files anywhere and
// print to the pipes it inherits, and it can change no file (the null device aside), open no socket
// and, where the kernel knows how, signal no process outside its own. The tool is a large parser of
// files from anywhere; a crafted file that takes it over gains nothing from these rights.
//
// Three layers, each left out where the kernel or the system lacks it, so that the tool still
// starts and the report still comes: no_new_privs, a Landlock ruleset, and a seccomp filter that
// refuses sockets and truncating by path (which Landlock versions before 3 do not cover).
class Confinement
{
public:
    // Built once for this process, in the parent: building the filter allocates, which a child
    // between fork and exec must not do.
    static const Confinement &prepared();

    // Confines the calling process. Meant for the child between fork and exec: only system calls,
    // no allocation, no lock.
    void apply() const noexcept;

    // The Landlock version the running kernel speaks; 0 where it has none.
    int landlockVersion() const { return m_landlockVersion; }

    Confinement(const Confinement &) = delete;
    Confinement &operator=(const Confinement &) = delete;

private:
    Confinement();

    int m_landlockVersion = 0;
    LandlockAbi::RulesetAttr m_ruleset;
    unsigned m_rulesetSize = 0;
    std::uint64_t m_nullDeviceAccess = 0;
    std::vector<sock_filter> m_filter;
    sock_fprog m_program{};
};
