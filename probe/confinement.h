#pragma once

#include "landlockabi.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <linux/filter.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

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
// layer that the system offers but that cannot be applied keeps the tool from starting. The run
// itself (proberun.cpp) gives the tool a session of its own and ties its life to ours.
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

    // What one run may read besides the system's folders, worked out in the parent. The media file
    // and its folder are opened here, once, and the child hands the same descriptors to Landlock:
    // what was checked is what the rules name, whatever is renamed or linked in between.
    class RunPaths
    {
    public:
        RunPaths(const QString &toolPath, const QString &mediaPath);
        ~RunPaths();
        RunPaths(const RunPaths &) = delete;
        RunPaths &operator=(const RunPaths &) = delete;

    private:
        friend class Confinement;
        QByteArray m_toolFolder;
        QByteArray m_toolTargetFolder; // where a link to the tool leads
        int m_media = -1;
        int m_mediaFolder = -1; // -1 where the folder stays closed
        // The folder's files that the tool may read, by their paths in it, each ended by a NUL.
        QByteArray m_folderFiles;
    };

    // At most this many files of the media's folder are readable to the tool, so that a run in a
    // large folder starts at once; a playlist's segments or an image sequence are far fewer.
    static constexpr int MediaFolderFileLimit = 4096;

    // The exit code of a child that did not start the tool, as a shell's for a command not found.
    static constexpr int ToolNotStartedExitCode = 127;

    // Confines the calling process. Meant for the child between fork and exec: only system calls,
    // no allocation, no lock. Where a layer that this system offers cannot be applied, the child
    // says so on its standard error (the output Quorvel shows) and ends with
    // ToolNotStartedExitCode: the tool runs confined or not at all. Each layer, once in place, is
    // named on accountFd (see ConfinementAccount), so that the parent learns from the child
    // itself what the tool runs under.
    void apply(const RunPaths &paths, int accountFd) const noexcept;

    // Ends the child before the tool starts, where what was named could not be put in place,
    // saying so on standard error: "its <what> could not be applied (<error's name>)". Only
    // write() and _exit(), as between fork and exec.
    [[noreturn]] static void refuseToStart(const char *what, int error) noexcept;

    // The Landlock version the running kernel speaks; 0 where it has none.
    int landlockVersion() const { return m_landlockVersion; }

    // One line on what this system lets us take away, for a person who asks.
    std::string description() const;

    Confinement(const Confinement &) = delete;
    Confinement &operator=(const Confinement &) = delete;

private:
    Confinement(int landlockCeiling, rlim_t processorTimeLimit);

    // False, with errno set, where the kernel refuses a rule.
    bool addLandlockRules(int ruleset, const RunPaths &paths) const noexcept;
    bool refuseSignalsToOthers() const noexcept;

    int m_landlockVersion = 0;
    rlim_t m_processorTimeLimit = ProcessorTimeLimit;
    bool m_seccompAvailable = false;
    std::uint32_t m_nativeArchitecture = 0;
    LandlockAbi::RulesetAttr m_ruleset;
    unsigned m_rulesetSize = 0;
    // Why the filter could not be built; set by m_filter's own initialisation, so declared first.
    int m_filterError = 0;
    std::vector<sock_filter> m_filter;
    sock_fprog m_program{};
    // The paths in /etc that every user may read, each ended by a NUL.
    QByteArray m_settingsFiles;
};

// The environment the tool starts with: the program search path, the language and locale, the time
// zone, and nothing else of ours, which may hold tokens and passwords that the tool has no use
// for and would publish to every program of the user through its /proc entry.
QProcessEnvironment toolEnvironment(const QProcessEnvironment &ours = QProcessEnvironment::systemEnvironment());

// The home folder that the password database names for the account uid, canonical; empty where
// it names none. Entries larger than bufferSize bytes (an account from LDAP or SSSD may bring
// long lists) are asked for again with a larger buffer.
QString accountHomeFolder(uid_t uid, std::size_t bufferSize = 4096);

// The user's home folders: the one that $HOME names and the one in the password database, which
// differ where HOME is unset, empty or set to another folder. Canonical; either one counts.
QStringList homeFolders();

// Whether the tool may read the folder of the file it probes (playlists, image sequences and
// subtitles beside a video need it). Not a home folder, nor a folder that holds one, nor a
// temporary folder that every program shares (temp, /tmp, /var/tmp, /dev/shm), nor a hidden
// folder or one inside it: there programs keep keys, passwords and cookies; nor a folder of the
// kernel's and the system's devices and state (/dev, /proc, /sys, /run). Paths are canonical.
bool mediaFolderMayBeRead(const QString &folder, const QStringList &homes, const QString &temp);

// Beneath folder, the fewest paths under which every file and folder may be read by every user:
// what the tool may read of the system's settings, also when it runs as root, whose own files
// there (/etc/shadow, /etc/sudoers, the host keys) other users cannot read. Links are left out:
// what they lead to is judged where it lies.
QStringList readableByEveryone(const QString &folder);

// The files of a media folder that the tool may read, by their paths in it: those in the folder
// and in its subfolders (a playlist's segments often lie in one), none hidden and none in a hidden
// folder, links left out, at most limit of them, in no particular order. The folder is read only
// as far as it takes to find them.
QStringList readableFolderFiles(const QString &folder, int limit);
