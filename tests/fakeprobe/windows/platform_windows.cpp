#include "platform.h"

#include <windows.h>

#include <shellapi.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Platform {

namespace {

// The record is tried for some 10 s in all.
constexpr int RecordAttempts = 500;
constexpr DWORD RecordRetryMs = 20;
constexpr int StartAttempts = 4;

std::wstring wide(const std::string &utf8)
{
    std::wstring text(std::size_t(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), text.data(), int(text.size()));
    return text;
}

std::string utf8(const std::wstring &text)
{
    std::string bytes(
        std::size_t(WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr)),
        '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), int(bytes.size()), nullptr, nullptr);
    return bytes;
}

std::wstring ownProgram()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Starts "fakeprobe --sleep MS"; with output, it gets the tool's output and error to hold.
void startSleeper(long ms, bool withOutput)
{
    const std::wstring program = ownProgram();
    std::wstring commandLine = L"\"" + program + L"\" --sleep " + std::to_wstring(ms);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (withOutput) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        SetHandleInformation(startup.hStdOutput, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        SetHandleInformation(startup.hStdError, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    PROCESS_INFORMATION process{};
    // Wine on a busy machine now and then refuses a start with an internal error, as Quorvel and
    // clientinfo.exe know; a test waiting for this process would wait in vain. A start that fails
    // for good is said in the tool's output, where the test shows it.
    DWORD error = ERROR_INTERNAL_ERROR;
    for (int attempt = 0; attempt < StartAttempts && error == ERROR_INTERNAL_ERROR; ++attempt) {
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, withOutput, CREATE_NO_WINDOW,
                           nullptr, nullptr, &startup, &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
            return;
        }
        error = GetLastError();
    }
    const std::string message = "fakeprobe: cannot start a process (Windows error " + std::to_string(error) + ")\n";
    writeAll(2, message.data(), message.size());
}

} // namespace

void writeAll(int stream, const char *data, std::size_t size)
{
    const HANDLE handle = GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, data, DWORD(size), &written, nullptr) || written == 0)
            return;
        data += written;
        size -= written;
    }
}

void sleepMs(long ms)
{
    Sleep(DWORD(ms));
}

void sleepForever()
{
    for (;;)
        Sleep(INFINITE);
}

bool readFile(const std::string &path, std::string &contents)
{
    // A folder opens and reads as empty, as on Linux.
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        contents.clear();
        return true;
    }
    std::ifstream file(std::filesystem::path(wide(path)), std::ios::binary);
    if (!file)
        return false;
    contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

void ignoreTermination()
{ }

void startChild()
{
    startSleeper(-1, false);
}

void startGrandchild(long lingerMs)
{
    startSleeper(lingerMs, true);
}

void crash()
{
    // An exit code that QProcess takes for a crash, as it does for an access violation.
    TerminateProcess(GetCurrentProcess(), DWORD(EXCEPTION_ACCESS_VIOLATION));
    sleepForever();
}

void closeOutput()
{
    CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE));
    CloseHandle(GetStdHandle(STD_ERROR_HANDLE));
}

std::vector<std::string> arguments()
{
    int count = 0;
    wchar_t **list = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> result;
    for (int i = 1; i < count; ++i)
        result.push_back(utf8(list[i]));
    LocalFree(list);
    return result;
}

std::string describeInheritance(const std::string &handleValue)
{
    std::array<char, 256> buffer;
    size_t total = 0;
    for (DWORD got = 0; ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer.data(), DWORD(buffer.size()), &got, nullptr) && got > 0;)
        total += got;
    std::string text = "stdin: " + std::to_string(total) + "\nhandle:";
    // A handle that was not inherited may still be a number in use here: the file it stands for
    // tells whether it is the test's.
    const auto handle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(handleValue.c_str(), nullptr, 10)));
    std::wstring path(32768, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED);
    if (length > 0 && length < path.size())
        text += ' ' + utf8(path.substr(0, length));
    BOOL inJob = FALSE;
    IsProcessInJob(GetCurrentProcess(), nullptr, &inJob);
    return text + (inJob ? "\njob: yes\n" : "\njob: no\n");
}

void record(const std::string &line)
{
    const std::wstring program = ownProgram();
    const std::wstring path = program.substr(0, program.find_last_of(L'\\') + 1) + L"runs.log";
    // One write per line: starts that overlap do not mix their lines.
    const std::string whole = std::to_string(GetCurrentProcessId()) + ' ' + line + '\n';
    // A record that does not open at once is tried again for a while rather than losing the line;
    // a line that cannot be written at all is said in the tool's output, where the test shows it.
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; file == INVALID_HANDLE_VALUE && attempt < RecordAttempts; ++attempt) {
        if (attempt > 0)
            Sleep(RecordRetryMs);
        file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    DWORD written = 0;
    const bool recorded = file != INVALID_HANDLE_VALUE
        && WriteFile(file, whole.data(), DWORD(whole.size()), &written, nullptr) && written == whole.size();
    const DWORD error = GetLastError();
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    if (!recorded) {
        const std::string message =
            "fakeprobe: cannot record \"" + line + "\" (Windows error " + std::to_string(error) + ")\n";
        writeAll(2, message.data(), message.size());
    }
}

} // namespace Platform
