// Starts a program as a command prompt starts a window program: from a console of its own,
// handing over no standard handles. Waits for it (up to 10 s, then ends it: a window program may
// stay) and prints on its own standard output what reached the console's screen, the lines
// without their trailing blanks.
//     consoleparent PROGRAM [ARGUMENT...]
#include <string>

#include <windows.h>

namespace {

std::wstring quoted(const wchar_t *argument)
{
    std::wstring text = L"\"";
    for (const wchar_t *c = argument; *c; ++c)
        text += *c == L'"' ? std::wstring(L"\\\"") : std::wstring(1, *c);
    return text + L"\"";
}

} // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc < 2)
        return 2;
    // Where the report goes, kept before this program takes a console of its own.
    const HANDLE report = ::GetStdHandle(STD_OUTPUT_HANDLE);
    ::FreeConsole();
    if (!::AllocConsole())
        return 3;
    const HANDLE screen =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);

    std::wstring line = quoted(argv[1]);
    for (int i = 2; i < argc; ++i)
        line += L" " + quoted(argv[i]);
    // No standard handles, as Windows gives a window program none (Wine would lend it ours).
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = start.hStdOutput = start.hStdError = nullptr;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &start, &process))
        return 4;
    if (::WaitForSingleObject(process.hProcess, 10000) == WAIT_TIMEOUT)
        ::TerminateProcess(process.hProcess, 1);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);

    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(screen, &info))
        return 5;
    std::string text;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        std::wstring cells(size_t(info.dwSize.X), L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(screen, cells.data(), DWORD(cells.size()), COORD{0, row},
                                      &read);
        cells.resize(read);
        cells.erase(cells.find_last_not_of(L' ') + 1);
        const int n = ::WideCharToMultiByte(CP_UTF8, 0, cells.data(), int(cells.size()), nullptr, 0,
                                            nullptr, nullptr);
        std::string bytes(size_t(n), '\0');
        ::WideCharToMultiByte(CP_UTF8, 0, cells.data(), int(cells.size()), bytes.data(), n, nullptr,
                              nullptr);
        text += bytes + "\n";
    }
    DWORD written = 0;
    ::WriteFile(report, text.data(), DWORD(text.size()), &written, nullptr);
    return 0;
}
