#include "output.h"

#include "platform.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <unordered_map>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace cli {

namespace {

// Standard input is named as if it were a file called this.
const char* const stdin_name = "stdin.docx";

std::string errno_text(int e) { return std::error_code(e, std::generic_category()).message(); }

std::FILE* create_new(const fs::path& p) {
#ifdef _WIN32
    // msvcrt.dll, which MinGW links, predates fopen's "x": ask for
    // exclusive creation at the descriptor level instead.
    int fd = _wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    std::FILE* f = _wfdopen(fd, L"wb");
    if (!f) _close(fd);
    return f;
#else
    return std::fopen(p.c_str(), "wbx");
#endif
}

bool flush_to_disk(std::FILE* f) {
    if (std::fflush(f) != 0) return false;
#ifdef _WIN32
    return _commit(_fileno(f)) == 0;
#else
    return fsync(fileno(f)) == 0;
#endif
}

long process_id() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<long>(getpid());
#endif
}

}  // namespace

std::string output_name(const std::string& file_name) {
    std::string name = file_name;
    for (char& c : name)
        if (c == '.') c = '_';
    return name + ".html";
}

std::string url_encode(std::string_view s) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string path_key(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    if (ec) a = p;
    fs::path c = fs::weakly_canonical(a, ec);
    std::string key = path_to_utf8(ec ? a.lexically_normal() : c);
#if defined(_WIN32) || defined(__APPLE__)
    for (char& ch : key)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
#endif
    return key;
}

bool make_plan(const settings& s, plan& out, std::string& error) {
    const bool several = s.inputs.size() > 1;
    const fs::path dir = path_from_utf8(s.directory);
    for (const std::string& in : s.inputs) {
        job j;
        j.input = in;
        fs::path name;
        fs::path beside;
        if (in == "-") {
            j.display = "(standard input)";
            name = path_from_utf8(stdin_name);
        } else {
            fs::path p = path_from_utf8(in);
            j.display = in;
            name = p.filename();
            beside = p.parent_path();
            std::error_code ec;
            if (fs::is_directory(p, ec) || name.empty() || name == "." || name == "..")
                j.failure = "is a folder, not a document";
            else
                out.input_keys.insert(path_key(p));
        }
        j.title_fallback = path_to_utf8(name);
        std::string generated = output_name(path_to_utf8(name));
        if (s.output == "-" || (s.output.empty() && s.directory.empty() && !several))
            j.to_stdout = true;
        else if (!s.output.empty())
            j.output = path_from_utf8(s.output);
        else if (!s.directory.empty())
            j.output = dir / path_from_utf8(generated);
        else
            j.output = beside / path_from_utf8(generated);
        if (s.images == image_mode::files && !j.to_stdout) {
            fs::path folder = j.output.stem();
            folder += "_files";
            j.images_dir = j.output.parent_path() / folder;
            j.image_prefix = url_encode(path_to_utf8(folder)) + "/";
        }
        out.jobs.push_back(std::move(j));
    }

    std::unordered_map<std::string, const job*> seen;
    for (const job& j : out.jobs) {
        if (j.to_stdout || !j.failure.empty()) continue;
        std::string key = path_key(j.output);
        if (out.input_keys.count(key)) {
            error = j.display + ": writing " + path_to_utf8(j.output) + " would overwrite an input";
            return false;
        }
        auto [it, fresh] = seen.emplace(key, &j);
        if (!fresh) {
            error = it->second->display + " and " + j.display + " would both write " + path_to_utf8(j.output);
            return false;
        }
    }
    return true;
}

bool write_file_atomically(const fs::path& target, std::string_view bytes, std::string& error) {
    static std::atomic<unsigned long> counter{0};
    const fs::path folder = target.parent_path();
    fs::path temp;
    std::FILE* f = nullptr;
    for (int attempt = 0; attempt < 100 && !f; ++attempt) {
        temp = folder / (".docx2html-" + std::to_string(process_id()) + "-" + std::to_string(counter++) + ".tmp");
        f = create_new(temp);
        if (!f && errno != EEXIST) {
            error = "cannot create a file in " + path_to_utf8(folder.empty() ? fs::path(".") : folder) + ": " +
                    errno_text(errno);
            return false;
        }
    }
    if (!f) {
        error = "cannot create a temporary file";
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() && flush_to_disk(f);
    int e = errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        e = errno;
    }
    std::error_code ec;
    if (!ok) {
        fs::remove(temp, ec);
        error = "cannot write " + path_to_utf8(target) + ": " + errno_text(e);
        return false;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        error = "cannot write " + path_to_utf8(target) + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace cli
