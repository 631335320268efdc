#pragma once

#include <memory>

class QProcess;

// A Windows job object for one run of the probe tool, the counterpart of the process group on
// Linux: the tool is in it from its first instruction, so everything the tool starts is in it too,
// and all of it ends when the run ends the job or when the job's last handle closes, also when
// Quorvel itself dies. The job also bounds what the tool may take (see "Confinement on Windows"
// in docs/windows.md).
class ToolJob
{
public:
    ToolJob();
    ~ToolJob();

    ToolJob(const ToolJob &) = delete;
    ToolJob &operator=(const ToolJob &) = delete;

    // Whether the job is there with its limits; when not, the tool must not be started, and
    // error() holds the system's error code.
    bool isReady() const { return m_error == 0; }
    unsigned long error() const { return m_error; }

    // Makes process start inside the job, without a console window, and inheriting no handle but
    // its standard input, output and error; call before starting it. A process that cannot be put
    // into the job does not start at all: QProcess then reports the system's reason, or, where the
    // start-up information for the job could not be made, startError() holds it.
    void prepare(QProcess &process);
    // Why the last start could not be prepared; 0 where it was.
    unsigned long startError() const { return m_startError; }
    // Ends every process in the job.
    void terminate();

private:
    struct Startup;

    void *m_job = nullptr; // HANDLE, kept out of this header with <windows.h>
    unsigned long m_error = 0;
    unsigned long m_startError = 0;
    std::unique_ptr<Startup> m_startup;
};

// For the tests: while one lives, every job made refuses the tool, as a system that cannot put a
// process into a job would.
class ToolJobRefusal
{
public:
    ToolJobRefusal();
    ~ToolJobRefusal();

    ToolJobRefusal(const ToolJobRefusal &) = delete;
    ToolJobRefusal &operator=(const ToolJobRefusal &) = delete;
};

// For the tests: while one lives, the next start of a tool fails with the internal error that Wine
// gives now and then, once its start-up information has been made.
class ToolStartInternalError
{
public:
    ToolStartInternalError();
    ~ToolStartInternalError();

    ToolStartInternalError(const ToolStartInternalError &) = delete;
    ToolStartInternalError &operator=(const ToolStartInternalError &) = delete;
};
