#include "batch.h"

#include "platform.h"
#include "progress.h"
#include "standalone.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace cli {

namespace {

struct counts {
    std::atomic<std::size_t> converted{0}, failed{0}, messages{0};
};

bool read_file(const fs::path& p, std::string& out, std::string& error) {
#ifdef _WIN32
    std::FILE* f = _wfopen(p.c_str(), L"rb");
#else
    std::FILE* f = std::fopen(p.c_str(), "rb");
#endif
    if (!f) {
        error = "cannot read: " + std::error_code(errno, std::generic_category()).message();
        return false;
    }
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    bool ok = !std::ferror(f);
    int e = errno;
    std::fclose(f);
    if (!ok) error = "cannot read: " + std::error_code(e, std::generic_category()).message();
    return ok;
}

// A file name the converter gave an image must stay inside its folder.
bool plain_file_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

class worker {
public:
    worker(const settings& s, const plan& p, reporter& rep, counts& c) : s_(s), plan_(p), rep_(rep), counts_(c) {}

    bool convert(const job& j) {
        auto fail = [&](const std::string& what) {
            rep_.print("docx2html: " + j.display + ": " + what + "\n");
            return false;
        };
        if (!j.failure.empty()) return fail(j.failure);

        std::string bytes, error;
        if (j.input == "-") {
            if (!read_stdin(bytes)) return fail("cannot read standard input");
        } else if (!read_file(path_from_utf8(j.input), bytes, error)) {
            return fail(error);
        }

        docx::options o = s_.convert;
        o.image_prefix = j.image_prefix;
        docx::result r = docx::convert(bytes, o);
        std::string().swap(bytes);
        if (!r.ok()) {
            std::string what = docx::describe(r.error);
            if (!r.error_message.empty()) what += ": " + r.error_message;
            return fail(what);
        }

        counts_.messages += r.messages.size();
        if (s_.level == verbosity::verbose && !r.messages.empty()) {
            std::string lines;
            for (const std::string& m : r.messages) lines += "docx2html: " + j.display + ": " + m + "\n";
            rep_.print(lines);
        }

        std::string html = s_.standalone ? standalone_page(r.html, r.title, j.title_fallback) : std::move(r.html);

        // Images first, so a page never points at pictures not yet there.
        if (!j.images_dir.empty() && !r.files.empty()) {
            std::error_code ec;
            fs::create_directories(j.images_dir, ec);
            if (ec) return fail("cannot make the folder " + path_to_utf8(j.images_dir) + ": " + ec.message());
            for (const docx::output_file& f : r.files) {
                if (!plain_file_name(f.name)) return fail("the converter named an image oddly: " + f.name);
                fs::path target = j.images_dir / path_from_utf8(f.name);
                if (plan_.input_keys.count(path_key(target)))
                    return fail("writing " + path_to_utf8(target) + " would overwrite an input");
                if (!write_file_atomically(target, f.bytes, error)) return fail(error);
            }
        }

        if (j.to_stdout) {
            bool ok = std::fwrite(html.data(), 1, html.size(), stdout) == html.size();
            if (std::fflush(stdout) != 0 || !ok) return fail("cannot write to standard output");
            return true;
        }
        if (!write_file_atomically(j.output, html, error)) return fail(error);
        return true;
    }

    void run(std::atomic<std::size_t>& next) {
        for (std::size_t i; (i = next++) < plan_.jobs.size();) {
            const job& j = plan_.jobs[i];
            rep_.started(j.display);
            bool ok;
            try {
                ok = convert(j);
            } catch (const std::exception& e) {
                rep_.print("docx2html: " + j.display + ": " + e.what() + "\n");
                ok = false;
            }
            ++(ok ? counts_.converted : counts_.failed);
            rep_.finished();
        }
    }

private:
    const settings& s_;
    const plan& plan_;
    reporter& rep_;
    counts& counts_;
};

}  // namespace

int run_batch(const settings& s, const plan& p) {
    auto start = std::chrono::steady_clock::now();
    if (!s.directory.empty()) {
        std::error_code ec;
        fs::create_directories(path_from_utf8(s.directory), ec);
        if (ec) {
            write_stderr("docx2html: " + s.directory + ": cannot make the folder: " + ec.message() + "\n");
            return 1;
        }
    }

    const std::size_t total = p.jobs.size();
    const bool several = total > 1;
    reporter rep(total, several && s.level != verbosity::quiet && stderr_is_terminal());
    counts c;
    std::atomic<std::size_t> next{0};
    std::size_t threads = std::min<std::size_t>(s.jobs, total);
    if (threads <= 1) {
        worker(s, p, rep, c).run(next);
    } else {
        std::vector<std::thread> pool;
        for (std::size_t t = 0; t < threads; ++t) pool.emplace_back([&] { worker(s, p, rep, c).run(next); });
        for (std::thread& t : pool) t.join();
    }
    rep.close();

    if (s.level == verbosity::verbose || (s.level == verbosity::normal && several)) {
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char line[160];
        std::snprintf(line, sizeof line, "docx2html: converted %zu, failed %zu, messages %zu, in %.2f s\n",
                      c.converted.load(), c.failed.load(), c.messages.load(), seconds);
        write_stderr(line);
    }
    return c.failed ? 1 : 0;
}

}  // namespace cli
