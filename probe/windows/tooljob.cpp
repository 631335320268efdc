#include "tooljob.h"

#include <QProcess>

#include <qt_windows.h>

#include <algorithm>
#include <vector>

namespace {

// Bounds like those of the tool on Linux: FFmpeg probing a file needs neither, and a crafted file
// that takes the tool over gets no more. One process besides the tool: clientinfo.exe runs
// ffmpeg.exe.
constexpr DWORD ActiveProcessLimit = 2;
constexpr SIZE_T JobMemoryLimit = SIZE_T(2) << 30;

// The tool has no window: it may not reach the desktop's shared state either.
constexpr DWORD UiRestrictions = JOB_OBJECT_UILIMIT_DESKTOP | JOB_OBJECT_UILIMIT_DISPLAYSETTINGS
    | JOB_OBJECT_UILIMIT_EXITWINDOWS | JOB_OBJECT_UILIMIT_GLOBALATOMS | JOB_OBJECT_UILIMIT_HANDLES
    | JOB_OBJECT_UILIMIT_READCLIPBOARD | JOB_OBJECT_UILIMIT_SYSTEMPARAMETERS | JOB_OBJECT_UILIMIT_WRITECLIPBOARD;

// The job, and the handles the tool inherits.
constexpr DWORD AttributeCount = 2;

// QProcess calls CreateProcessW whatever its modifier does: a working folder that is no folder
// makes the system refuse a start that must not happen.
constexpr wchar_t NoFolder[] = L"\\\\.\\NUL";

DWORD errorOr(DWORD error, DWORD otherwise)
{
    return error != ERROR_SUCCESS ? error : otherwise;
}

int refusals = 0;
int forcedInternalErrors = 0;

} // namespace

// What CreateProcessW is handed in place of QProcess's own start-up information: the same, plus
// the job and the handles to inherit.
struct ToolJob::Startup
{
    STARTUPINFOEXW info{};
    std::vector<char> attributeList;
    std::vector<HANDLE> inherited;

    ~Startup() { release(); }

    void release()
    {
        if (info.lpAttributeList)
            DeleteProcThreadAttributeList(info.lpAttributeList);
        info.lpAttributeList = nullptr;
    }

    // A list of its own for each start, naming that start's handles: a list is made for a fixed
    // number of attributes, each set once. The system's error where it cannot be made.
    DWORD build(HANDLE *job)
    {
        release();
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, AttributeCount, 0, &size);
        attributeList.assign(size, 0);
        auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeList.data());
        if (!InitializeProcThreadAttributeList(list, AttributeCount, 0, &size))
            return errorOr(GetLastError(), ERROR_GEN_FAILURE);
        info.lpAttributeList = list;
        // The process is created in the job: nothing of it runs outside, and should the system
        // refuse to put it there, it is not created. The list keeps the addresses it is given.
        if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, job, sizeof *job, nullptr, nullptr)
            || !UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited.data(),
                                          inherited.size() * sizeof(HANDLE), nullptr, nullptr))
            return errorOr(GetLastError(), ERROR_GEN_FAILURE);
        return ERROR_SUCCESS;
    }
};

ToolJob::ToolJob()
    : m_job(CreateJobObjectW(nullptr, nullptr))
    , m_startup(std::make_unique<Startup>())
{
    // The system's reason for a failure is read at once, before another call replaces it.
    const auto refuse = [this](DWORD error) { m_error = errorOr(error, ERROR_GEN_FAILURE); };
    if (!m_job) {
        refuse(GetLastError());
        return;
    }
    if (refusals > 0) {
        refuse(ERROR_ACCESS_DENIED);
        return;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    // A tool that crashes ends at once instead of waiting on an error report dialog.
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE
        | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION | JOB_OBJECT_LIMIT_ACTIVE_PROCESS | JOB_OBJECT_LIMIT_JOB_MEMORY;
    limits.BasicLimitInformation.ActiveProcessLimit = ActiveProcessLimit;
    limits.JobMemoryLimit = JobMemoryLimit;
    JOBOBJECT_BASIC_UI_RESTRICTIONS ui{UiRestrictions};
    if (!SetInformationJobObject(m_job, JobObjectExtendedLimitInformation, &limits, sizeof limits)
        || !SetInformationJobObject(m_job, JobObjectBasicUIRestrictions, &ui, sizeof ui))
        refuse(GetLastError());
}

ToolJob::~ToolJob()
{
    if (m_job)
        CloseHandle(m_job);
}

void ToolJob::prepare(QProcess &process)
{
    process.setCreateProcessArgumentsModifier([this](QProcess::CreateProcessArguments *arguments) {
        Startup &startup = *m_startup;
        startup.info.StartupInfo = *arguments->startupInfo;
        startup.info.StartupInfo.cb = sizeof startup.info;
        // Merged channels hand the same pipe as output and error; a handle may be listed once.
        startup.inherited.clear();
        for (HANDLE handle : {startup.info.StartupInfo.hStdInput, startup.info.StartupInfo.hStdOutput,
                              startup.info.StartupInfo.hStdError}) {
            if (handle && handle != INVALID_HANDLE_VALUE
                && std::find(startup.inherited.begin(), startup.inherited.end(), handle) == startup.inherited.end())
                startup.inherited.push_back(handle);
        }
        m_startError = startup.build(&m_job);
        if (m_startError == ERROR_SUCCESS && forcedInternalErrors > 0) {
            --forcedInternalErrors;
            m_startError = ERROR_INTERNAL_ERROR;
        }
        // Without its list the tool would run outside the job, inheriting whatever QProcess hands it.
        if (m_startError != ERROR_SUCCESS) {
            arguments->currentDirectory = NoFolder;
            return;
        }
        arguments->flags |= CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT;
        arguments->startupInfo = &startup.info.StartupInfo;
    });
}

void ToolJob::terminate()
{
    if (m_job)
        TerminateJobObject(m_job, 1);
}

ToolJobRefusal::ToolJobRefusal()
{
    ++refusals;
}

ToolJobRefusal::~ToolJobRefusal()
{
    --refusals;
}

ToolStartInternalError::ToolStartInternalError()
{
    forcedInternalErrors = 1;
}

ToolStartInternalError::~ToolStartInternalError()
{
    forcedInternalErrors = 0;
}
