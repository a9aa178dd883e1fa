/*
 * Carries out a plan: a shared atomic index hands each job to a thread, which then reads, converts
 * and writes that document from start to finish. A job that fails is reported and counted while
 * the rest go on. Threads share the settings and plan for reading only, and meet in the reporter,
 * the counters and the index. The output folder is made and old temporaries are cleared before the
 * first job starts, and every thread is joined before the reporter closes and the summary reads
 * the counters.
 */
#include "batch.h"

#include "docx/convert.h"
#include "platform.h"
#include "progress.h"
#include "text.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace cli {

namespace {

// Atomic because several workers add to these at once without a lock.
struct counts {
    std::atomic<std::size_t> converted{0}, failed{0}, messages{0};
};

// The shift by 20 divides by 1048576, so a limit of 67108864 bytes would read as 64 MiB.
std::string too_large() {
    return std::string(docx::describe(docx::error_kind::too_large)) + ": the package is larger than " +
           std::to_string(docx::max_package_size >> 20) + " MiB";
}

// Reads a document, but no more of it than the converter would take: a
// huge file is refused by its size, a device or a pipe once it is past it.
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
    // Only a size strictly above the limit is refused up front; a file of exactly max_package_size
    // bytes goes on to read_bounded.
    std::uint64_t size = 0;
    read_result r = regular_file_size(f, size) && size > docx::max_package_size
                        ? read_result::too_large
                        : read_bounded(f, out, docx::max_package_size, size);
    // Saved before fclose, which may overwrite errno and so change the reason reported below.
    int e = errno;
    std::fclose(f);
    if (r == read_result::too_large) error = too_large();
    else if (r == read_result::failed) error = "cannot read: " + std::error_code(e, std::generic_category()).message();
    return r == read_result::ok;
}

// Holds references only, so the settings, plan, reporter and counts in run_batch must outlive it;
// joining the threads there ensures that.
class worker {
public:
    worker(const settings& s, const plan& p, reporter& rep, counts& c) : s_(s), plan_(p), rep_(rep), counts_(c) {}

    // Returns true once the output is written. A failure prints one line and returns false;
    // counting it, and catching exceptions, is left to run().
    bool convert(const job& j) {
        auto fail = [&](const std::string& what) {
            rep_.print({"docx2html: " + j.display + ": " + what});
            return false;
        };
        // Planning already found this input unusable. It is reported here so that it counts as a
        // failed job without stopping the others.
        if (!j.failure.empty()) return fail(j.failure);

        std::string bytes, error;
        if (j.input == "-") {
            switch (read_bounded(stdin, bytes, docx::max_package_size)) {
                case read_result::ok: break;
                case read_result::failed: return fail("cannot read standard input");
                case read_result::too_large: return fail(too_large());
            }
        } else if (!read_file(path_from_utf8(j.input), bytes, error)) {
            return fail(error);
        }

        // A copy for this job: the prefix and title differ per document, while s_ is shared by all
        // threads.
        docx::options o = s_.convert;
        o.image_prefix = j.image_prefix;
        o.page_title = page_text(j.title_fallback);
        docx::result r = docx::convert(bytes, o);
        // Swapping with an empty string gives the memory back, which clear() need not do, so the
        // package isn't held while the page is written.
        std::string().swap(bytes);
        if (!r.ok()) {
            std::string what = docx::describe(r.error);
            if (!r.error_message.empty()) what += ": " + r.error_message;
            return fail(what);
        }

        counts_.messages += r.messages.size();
        if (s_.level == verbosity::verbose && !r.messages.empty()) {
            std::vector<std::string> lines;
            for (const std::string& m : r.messages) lines.push_back("docx2html: " + j.display + ": " + m);
            rep_.print(lines);
        }

        std::string html = std::move(r.html);

        if (j.to_stdout) {
            // fwrite may only fill the buffer, so a full disk can show up as late as fflush; both
            // results have to be good.
            bool ok = std::fwrite(html.data(), 1, html.size(), stdout) == html.size();
            if (std::fflush(stdout) != 0 || !ok) return fail("cannot write to standard output");
            return true;
        }
        if (!write_page(j.output, html, j.images_dir, r.files, error)) return fail(error);
        return true;
    }

    // next++ reads and advances in one atomic step, so no two workers get the same job. With 3
    // jobs and 2 threads, indexes 3 and 4 are drawn past the end and stop the two loops.
    void run(std::atomic<std::size_t>& next) {
        for (std::size_t i; (i = next++) < plan_.jobs.size();) {
            const job& j = plan_.jobs[i];
            rep_.started(j.display);
            bool ok;
            // An exception leaving a thread's function would terminate the whole program; caught
            // here, it costs one document.
            try {
                ok = convert(j);
            } catch (const std::exception& e) {
                rep_.print({"docx2html: " + j.display + ": " + e.what()});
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
            write_stderr_line("docx2html: " + s.directory + ": cannot make the folder: " + ec.message());
            return 1;
        }
    }

    // Jobs that write no file are left out, since they have no temporaries to look for.
    std::vector<fs::path> targets;
    for (const job& j : p.jobs) {
        if (j.to_stdout || !j.failure.empty()) continue;
        targets.push_back(j.output);
        if (!j.images_dir.empty()) targets.push_back(j.images_dir);
    }
    remove_stale_temporaries(targets);

    const std::size_t total = p.jobs.size();
    const bool several = total > 1;
    reporter rep(total, several && s.level != verbosity::quiet && stderr_is_terminal());
    counts c;
    std::atomic<std::size_t> next{0};
    // No more threads than documents: 8 allowed and 3 jobs gives 3. A single one runs on the
    // calling thread.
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
        std::snprintf(line, sizeof line, "docx2html: converted %zu, failed %zu, messages %zu, in %.2f s",
                      c.converted.load(), c.failed.load(), c.messages.load(), seconds);
        write_stderr_line(line);
    }
    return c.failed ? 1 : 0;
}

}  // namespace cli
