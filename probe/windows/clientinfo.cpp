// Quorvel's probe tool on Windows: runs ffmpeg.exe from its own folder without FFmpeg's banner, so
// that a file FFmpeg cannot read shows just the error, not the build's configuration before it.
// The program gives it "-i" and the path; they reach ffmpeg.exe as they came, after -hide_banner.
// FFmpeg writes to the tool's own standard handles and its exit code is the tool's, a crash's
// exception code included. FFmpeg runs in the tool's job, as all the tool starts.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Wine on a busy machine now and then fails to create a process with an internal error (about one
// start in 2,000). FFmpeg's start is made again, a few times at most, as Quorvel makes this tool's.
constexpr int InternalErrorRestarts = 3;

// The command line after the program's name, as Windows splits it: a quoted name ends at the next
// quote, an unquoted one at the first space or tab.
const wchar_t *argumentsOf(const wchar_t *commandLine)
{
    const wchar_t *at = commandLine;
    if (*at == L'"') {
        for (++at; *at && *at != L'"'; ++at) { }
        if (*at)
            ++at;
    } else {
        for (; *at && *at != L' ' && *at != L'\t'; ++at) { }
    }
    return at;
}

std::wstring ffmpegBesideThis()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"ffmpeg.exe";
}

// The system's own words for an error, such as "The system cannot find the file specified."
std::wstring systemMessage(DWORD error)
{
    wchar_t *text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(text, length) : L"Windows error " + std::to_wstring(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return message;
}

} // namespace

int wmain()
{
    const std::wstring ffmpeg = ffmpegBesideThis();
    std::wstring commandLine = L"\"" + ffmpeg + L"\" -hide_banner" + argumentsOf(GetCommandLineW());

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.StartupInfo.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.StartupInfo.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    // FFmpeg inherits its three standard handles and nothing else of ours. A handle may be listed
    // once, and output and error are often the same pipe.
    HANDLE inherited[3];
    DWORD count = 0;
    for (HANDLE handle :
         {startup.StartupInfo.hStdInput, startup.StartupInfo.hStdOutput, startup.StartupInfo.hStdError}) {
        if (!handle || handle == INVALID_HANDLE_VALUE
            || std::find(inherited, inherited + count, handle) != inherited + count)
            continue;
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        inherited[count++] = handle;
    }
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> listStorage(size);
    auto *list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(listStorage.data());
    const bool listMade = count > 0 && InitializeProcThreadAttributeList(list, 1, 0, &size);
    if (listMade
        && UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, count * sizeof(HANDLE),
                                     nullptr, nullptr))
        startup.lpAttributeList = list;
    PROCESS_INFORMATION process{};
    BOOL started = FALSE;
    DWORD startError = 0;
    for (int restarts = InternalErrorRestarts; !started && restarts >= 0; --restarts) {
        // Without the list FFmpeg inherits nothing at all rather than all we have.
        started = CreateProcessW(ffmpeg.c_str(), commandLine.data(), nullptr, nullptr,
                                 startup.lpAttributeList != nullptr, CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT,
                                 nullptr, nullptr, &startup.StartupInfo, &process);
        startError = started ? 0 : GetLastError();
        if (startError != ERROR_INTERNAL_ERROR)
            break;
    }
    if (listMade)
        DeleteProcThreadAttributeList(list);
    if (!started) {
        // The installer puts ffmpeg.exe beside this program: where it has gone, installing again
        // brings it back, which a person learns rather than the system's words for a missing file.
        if (startError == ERROR_FILE_NOT_FOUND || startError == ERROR_PATH_NOT_FOUND)
            std::fwprintf(stderr, L"FFmpeg is not installed (%ls): install Quorvel again\n", ffmpeg.c_str());
        else
            std::fwprintf(stderr, L"%ls: %ls\n", ffmpeg.c_str(), systemMessage(startError).c_str());
        return 1;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    return int(exitCode);
}
