/*
 * Puts the Windows and POSIX differences behind one set of functions: arguments and paths as
 * UTF-8, standard streams, terminal size, bounded reading and process checks. On Windows, text
 * crosses between UTF-8 and UTF-16 through narrow and widen. A message line is escaped by
 * write_stderr_line and then handed to write_stderr, which picks between the console and the plain
 * stream.
 */
#include "platform.h"

#include "text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <memory>
#include <utility>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <shellapi.h>
#else
#include <sys/ioctl.h>
#include <csignal>
#include <cerrno>
#include <unistd.h>
#endif

namespace cli {

#ifdef _WIN32
namespace {

std::string narrow(const wchar_t* w, int len) {
    // The first call only measures and the second fills. As the length is passed in, no terminator
    // is counted; empty input or a failed conversion gives an empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, w, len, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w, len, s.data(), n, nullptr, nullptr);
    return s;
}

std::wstring widen(std::string_view s) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

}  // namespace
#endif

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    int n = 0;
    if (wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n)) {
        for (int i = 0; i < n; ++i) args.push_back(narrow(w[i], static_cast<int>(wcslen(w[i]))));
        // The array and its strings are one allocation, so a single LocalFree releases both. If
        // the split fails, control falls through to argv below.
        LocalFree(w);
        return args;
    }
#endif
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

std::filesystem::path path_from_utf8(const std::string& s) { return std::filesystem::u8path(s); }

std::string path_to_utf8(const std::filesystem::path& p) {
    auto u = p.u8string();  // std::string in C++17, std::u8string later
    return std::string(u.begin(), u.end());
}

void set_binary_stdio() {
#ifdef _WIN32
    // In text mode the C runtime would also take a Ctrl-Z byte in the input as its end.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

bool stderr_is_terminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

int terminal_columns() {
#ifdef _WIN32
    CONSOLE_SCREEN_BUFFER_INFO info;
    // The window's edges are both inclusive, hence the + 1: Left 0 and Right 79 make 80 columns.
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
#else
    winsize ws{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
#endif
    return 80;
}

void write_stderr(std::string_view utf8) {
#ifdef _WIN32
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode;
    // GetConsoleMode fails when stderr is redirected to a file or pipe; the UTF-8 bytes then go
    // out unconverted below.
    if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
        std::wstring w = widen(utf8);
        DWORD written;
        WriteConsoleW(h, w.data(), static_cast<DWORD>(w.size()), &written, nullptr);
        return;
    }
#endif
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

// The newline is added after escaping, so it still ends the line.
void write_stderr_line(std::string_view line) { write_stderr(escape_for_terminal(line) + "\n"); }

read_result read_bounded(std::FILE* f, std::string& out, std::uint64_t limit, std::uint64_t expected) {
    // One byte past the limit at most: it tells a stream at the limit from
    // one beyond. A file of known size is read straight into `out`; a
    // stream of unknown length goes into blocks put together at its end,
    // so nothing is copied or touched twice while it grows.
    const std::uint64_t most = limit + 1;
    // The extra byte lets a file of the expected size finish in one read: with 1000 expected, 1001
    // are asked for, 1000 arrive, and the short count ends the reading. An expected size of 0
    // means unknown and starts with 1 MiB.
    out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(expected ? expected + 1 : 1u << 20, most)));
    std::size_t used = std::fread(out.data(), 1, out.size(), f);
    std::uint64_t total = used;
    const std::size_t block_size = 8u << 20;
    std::vector<std::pair<std::unique_ptr<char[]>, std::size_t>> blocks;
    bool more = used == out.size();
    while (more && total < most) {
        // Capping the request keeps total from passing most, whatever the stream still holds.
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block_size, most - total));
        std::unique_ptr<char[]> block(new char[want]);
        std::size_t n = std::fread(block.get(), 1, want, f);
        total += n;
        more = n == want;
        blocks.emplace_back(std::move(block), n);
    }
    // With a limit of 10, most is 11: ten bytes pass, while an eleventh proves the input too long.
    // The swap gives the buffer's memory back, which clear() need not do.
    if (total >= most) {
        std::string().swap(out);
        return read_result::too_large;
    }
    // This trims the buffer after a short first read or grows it to hold the blocks. Here used
    // still marks the end of the first read, which is where the blocks go on.
    out.resize(static_cast<std::size_t>(total));
    for (const auto& [block, n] : blocks) {
        std::memcpy(&out[used], block.get(), n);
        used += n;
    }
    // A short count means either the end or an error, and only ferror tells them apart. On
    // failure, out keeps the bytes that did arrive.
    return std::ferror(f) ? read_result::failed : read_result::ok;
}

long process_id() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<long>(getpid());
#endif
}

bool process_alive(long pid) {
    // To kill, zero and negative ids mean process groups, so they must not get that far.
    if (pid <= 0) return false;
#ifdef _WIN32
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!h) return GetLastError() != ERROR_INVALID_PARAMETER;  // denied: someone else's, alive
    DWORD code = 0;
    // An ended process can still be opened while someone holds a handle to it, so the exit code
    // has to be checked too.
    bool alive = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return alive;
#else
    // Signal 0 delivers nothing and only tests that the process exists; EPERM means it does but
    // belongs to another user.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

bool regular_file_size(std::FILE* f, std::uint64_t& size) {
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(_fileno(f), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return false;
#else
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return false;
#endif
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
}

}  // namespace cli
