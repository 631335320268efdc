#pragma once

#include <sys/types.h>

class Confinement;
class RunPaths;

// The exit code of a child that did not start the tool, as a shell's for a command not found.
constexpr int ToolNotStartedExitCode = 127;

// The child's part of a confined run, called between fork and exec: it gives the tool a session
// of its own (no controlling terminal, and a group that the run ends together), ties its life to
// the parent's, keeps the parent's descriptors from it and puts the confinement in place. Only
// system calls on what the parent prepared: no Qt, no allocation, no lock. Where a step that this
// system offers cannot be taken, the child says so on its standard error (the output Quorvel
// shows) and ends with ToolNotStartedExitCode: the tool runs confined or not at all. Each layer,
// once in place, is named on accountFd (see ConfinementAccount), so that the parent learns from
// the child itself what the tool runs under.
void confineChild(const Confinement &confinement, const RunPaths &paths, int accountFd, pid_t parent) noexcept;
