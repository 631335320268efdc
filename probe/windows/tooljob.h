#pragma once

class QProcess;

// A Windows job object for one run of the probe tool, the counterpart of the process group on
// Linux: the tool starts inside it, so everything the tool starts is in it too, and all of it ends
// when the run ends the job or when the job's last handle closes, also when Quorvel itself dies.
class ToolJob
{
public:
    ToolJob();
    ~ToolJob();

    ToolJob(const ToolJob &) = delete;
    ToolJob &operator=(const ToolJob &) = delete;

    // Makes process start suspended and without a console window; call before starting it.
    void prepare(QProcess &process);
    // Puts the process that prepare() made into the job and lets it run; call once it has
    // started. False when it could not be put into the job (it runs all the same).
    bool adopt();
    // Ends every process in the job.
    void terminate();

private:
    void *m_job = nullptr; // HANDLE, kept out of this header with <windows.h>
    // Filled in by QProcess when it creates the process, and kept by it for as long as the
    // process runs: the suspended first thread is resumed through it.
    void *m_processInformation = nullptr;
};
