#pragma once

#include "landlockrules.h"
#include "seccompfilter.h"

#include <sys/resource.h>

#include <cstdint>
#include <string>

// What the probe tool may do, taken away before it starts. The tool is a large parser of files
// from anywhere; a crafted file that takes it over gains nothing from what is left to it: it may
// read the system's folders, its own folder and the media file (with the files beside it, where
// that is safe: see mediaFolderMayBeRead), run (exec) programs from the system's folders and its
// own in its own process, start threads, and print to the pipes it inherits. It starts no process
// (fork, vfork and clone without CLONE_THREAD are refused), changes no file (the null device
// aside), opens no socket, reaches no terminal and no other process, shares nothing with other
// programs (System V IPC, message queues, keyrings, file watches, locks and leases) and stays
// within an address-space limit and a bound on open descriptors.
//
// Layers, each left out where the kernel or the system lacks it, so that the tool still starts and
// the report still comes: limits, no_new_privs, a Landlock ruleset, no capabilities, and a seccomp
// filter made for the Landlock version in use, which makes up for what that version lacks. A
// layer that the system offers but that cannot be applied keeps the tool from starting.
//
// Everything is made here, in the parent, once; the child only puts it in place (confinedchild.h).
class Confinement
{
public:
    // The tool's address space: FFmpeg needs some 270 MiB to probe a small clip (most of it its
    // libraries) and 420 MiB for an 8K H.264 frame; the limit leaves several times that.
    static constexpr rlim_t AddressSpaceLimit = rlim_t(2) * 1024 * 1024 * 1024;
    // Open descriptors: FFmpeg keeps a few dozen open while it probes (its libraries, the media,
    // a playlist's segment at a time); the limit bounds what a tool can hold of the system's.
    static constexpr rlim_t DescriptorLimit = 256;
    // Processor time, in seconds: FFmpeg probes a clip in well under a second and a large file on
    // a slow disk in a few. A tool that spins, also one that has outlived us, is killed there.
    static constexpr rlim_t ProcessorTimeLimit = 120;
    // Signals queued to the tool and its POSIX timers, which hold kernel memory and count against
    // the user's quota of pending signals; FFmpeg makes no timer.
    static constexpr rlim_t PendingSignalLimit = 64;

    // Built once for this process, in the parent: building the filter allocates, which a child
    // between fork and exec must not do.
    static const Confinement &prepared();

    // Makes prepared() use at most this Landlock version, as an older kernel would offer it, so
    // that the tests can run the confinement as it is on those kernels. It can only lower what
    // the kernel offers, and only code of this process can call it: the program never does, and
    // no variable or file sets it. False once prepared() has been called, when it has no effect.
    static bool useLandlockAtMost(int version);
    // Makes prepared() give the tool at most this many seconds of processor time, so that the
    // tests see a spinning tool ended without waiting ProcessorTimeLimit. The same terms as above.
    static bool useProcessorTimeAtMost(int seconds);

    // The Landlock version the running kernel speaks; 0 where it has none.
    int landlockVersion() const { return m_landlock.version(); }
    const LandlockRules &landlock() const { return m_landlock; }
    // Whether the kernel knows seccomp at all, and the filter for it.
    bool hasSeccomp() const { return m_seccompAvailable; }
    const SeccompFilter &seccomp() const { return m_seccomp; }
    // The architecture the program runs as, which the filters name.
    std::uint32_t nativeArchitecture() const { return m_nativeArchitecture; }
    // Seconds of processor time the tool may use.
    rlim_t processorTimeLimit() const { return m_processorTimeLimit; }

    // One line on what this system lets us take away, for a person who asks.
    std::string description() const;

    Confinement(const Confinement &) = delete;
    Confinement &operator=(const Confinement &) = delete;

private:
    Confinement(int landlockCeiling, rlim_t processorTimeLimit);

    LandlockRules m_landlock;
    rlim_t m_processorTimeLimit = ProcessorTimeLimit;
    bool m_seccompAvailable = false;
    std::uint32_t m_nativeArchitecture = 0;
    SeccompFilter m_seccomp;
};
