// Quorvel's probe tool on Windows: runs ffmpeg.exe from its own folder without FFmpeg's banner, so
// that a file FFmpeg cannot read shows just the error, not the build's configuration before it.
// The program gives it "-i" and the path; they reach ffmpeg.exe as they came, after -hide_banner.
// FFmpeg writes to the tool's own standard handles and its exit code is the tool's.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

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

} // namespace

int wmain()
{
    const std::wstring ffmpeg = ffmpegBesideThis();
    std::wstring commandLine = L"\"" + ffmpeg + L"\" -hide_banner" + argumentsOf(GetCommandLineW());

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(ffmpeg.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &startup, &process)) {
        std::fwprintf(stderr, L"%ls: cannot be started (Windows error %lu)\n", ffmpeg.c_str(), GetLastError());
        return 1;
    }
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    return int(exitCode);
}
