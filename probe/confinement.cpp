/*
 * Builds the one Confinement of the process and puts it into words. The two test hooks only lower
 * the file-scope ceilings, and only until prepared() first runs. That first call sets
 * confinementFixed and builds a function-local static from the ceilings, so later hook calls
 * return false and change nothing. The constructor takes the lower of the kernel's Landlock
 * version and the ceiling, checks for seccomp and builds the filter for that Landlock version.
 * description() reads back what was built.
 */
#include "confinement.h"

#include <seccomp.h>
#include <sys/prctl.h>

#include <algorithm>
#include <climits>

using namespace LandlockAbi;

namespace {

// What useLandlockAtMost() and useProcessorTimeAtMost() asked for, fixed once the confinement is
// prepared.
int landlockVersionAtMost = INT_MAX;
rlim_t processorTimeAtMost = Confinement::ProcessorTimeLimit;
bool confinementFixed = false;

} // namespace

bool Confinement::useLandlockAtMost(int version)
{
    if (confinementFixed)
        return false;
    // Negative versions count as 0, and repeated calls keep the lowest: 5, then 3, then 7 leaves
    // 3.
    landlockVersionAtMost = std::min(landlockVersionAtMost, std::max(version, 0));
    return true;
}

bool Confinement::useProcessorTimeAtMost(int seconds)
{
    if (confinementFixed)
        return false;
    // At least one second, and never above ProcessorTimeLimit: 0 gives 1, and 500 leaves 120.
    processorTimeAtMost = std::min(processorTimeAtMost, rlim_t(std::max(seconds, 1)));
    return true;
}

const Confinement &Confinement::prepared()
{
    confinementFixed = true;
    // Built on the first call only, from the ceilings as they stand then.
    static const Confinement confinement(landlockVersionAtMost, processorTimeAtMost);
    return confinement;
}

// m_seccomp is built from m_landlock.version(), which works only because m_landlock is declared,
// and so initialised, before m_seccomp.
Confinement::Confinement(int landlockCeiling, rlim_t processorTimeLimit)
    : m_landlock(std::min(LandlockRules::kernelVersion(), landlockCeiling))
    , m_processorTimeLimit(processorTimeLimit)
    // Without CONFIG_SECCOMP the kernel does not know the request at all.
    , m_seccompAvailable(::prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0)
    , m_nativeArchitecture(seccomp_arch_native())
    , m_seccomp(m_landlock.version())
{ }

std::string Confinement::description() const
{
    // Shifting right by 20 turns bytes into MiB: 2 GiB gives 2048.
    std::string text = "Quorvel: the probe tool runs in a session of its own, without a terminal, ends with "
                       "Quorvel, has at most "
        + std::to_string(AddressSpaceLimit >> 20)
        + " MiB of address space and " + std::to_string(m_processorTimeLimit)
        + " s of processor time and leaves no core file; no capabilities; no_new_privs";
    const bool filtered = m_seccompAvailable && m_seccomp.isValid();
    const int version = m_landlock.version();
    text += filtered ? "; seccomp filter: starts no process (threads only), no sockets, no other process, no "
                       "shared state, no typing into terminals, nothing done to the whole machine"
                     : "; no seccomp filter (the kernel lacks seccomp)";
    // The filter covers what the Landlock version lacks. Version 2 adds both phrases below,
    // version 4 only the signal one, and version 6 neither.
    if (filtered && version < FirstWithScopes)
        text += ", signals to itself alone";
    if (filtered && version < FirstWithTruncate)
        text += ", no file emptied";
    // Without Landlock, only the filter keeps files from being changed.
    if (version == 0)
        return text + (filtered ? ", no file changed" : "")
            + "; no Landlock (the kernel lacks it or has it turned off)\n";
    text += "; Landlock version " + std::to_string(version)
        + ": reads only the system's folders, its own and the media's, changes no file";
    if (version >= FirstWithIoctlDev)
        text += ", no device ioctls";
    if (version >= FirstWithNet)
        text += ", no TCP";
    if (version >= FirstWithScopes)
        text += ", no signals or abstract sockets outside its own";
    return text + "\n";
}
