#pragma once

#include <linux/filter.h>

#include <vector>

// The seccomp filter that the tool runs under, built once in the parent: libseccomp allocates,
// which the child between fork and exec must not do. It refuses what Landlock guards at no
// version (sockets, other processes, state shared with other programs, the whole machine, new
// processes) and makes up for what the Landlock version in use lacks, so that the file system is
// read-only to the tool on every kernel.
class SeccompFilter
{
public:
    explicit SeccompFilter(int landlockVersion);

    SeccompFilter(const SeccompFilter &) = delete;
    SeccompFilter &operator=(const SeccompFilter &) = delete;

    // Whether the filter could be built; error() says why not.
    bool isValid() const { return m_program.len > 0; }
    int error() const { return m_error; }
    // The program for PR_SET_SECCOMP; empty where the filter could not be built.
    const sock_fprog &program() const { return m_program; }

private:
    // Why the filter could not be built; set by m_instructions' own initialisation, so declared first.
    int m_error = 0;
    std::vector<sock_filter> m_instructions;
    sock_fprog m_program{};
};
