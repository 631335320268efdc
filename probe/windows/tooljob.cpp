#include "tooljob.h"

#include <QProcess>

#include <qt_windows.h>

ToolJob::ToolJob()
    : m_job(CreateJobObjectW(nullptr, nullptr))
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // A tool that crashes ends at once instead of waiting on an error report dialog.
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    if (m_job)
        SetInformationJobObject(m_job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

ToolJob::~ToolJob()
{
    if (m_job)
        CloseHandle(m_job);
}

void ToolJob::prepare(QProcess &process)
{
    process.setCreateProcessArgumentsModifier([this](QProcess::CreateProcessArguments *arguments) {
        // Suspended, so that it starts nothing before it is in the job.
        arguments->flags |= CREATE_SUSPENDED | CREATE_NO_WINDOW;
        m_processInformation = arguments->processInformation;
    });
}

bool ToolJob::adopt()
{
    const auto *information = static_cast<const PROCESS_INFORMATION *>(m_processInformation);
    if (!information || !information->hProcess)
        return false;
    const bool adopted = m_job && AssignProcessToJobObject(m_job, information->hProcess);
    ResumeThread(information->hThread);
    m_processInformation = nullptr;
    return adopted;
}

void ToolJob::terminate()
{
    if (m_job)
        TerminateJobObject(m_job, 1);
}
