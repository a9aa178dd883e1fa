// The one writer to stderr during a batch: error and message lines, and
// the progress bar when stderr is a terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace cli {

class reporter {
public:
    reporter(std::size_t total, bool bar);

    void started(const std::string& name);
    void finished();
    // Message lines (without their "\n"), through write_stderr_line; the
    // bar is taken down while they are written.
    void print(const std::vector<std::string>& lines);
    // Takes the bar down for good.
    void close();

private:
    void draw(bool force);
    void erase();

    std::mutex mutex_;
    const std::size_t total_;
    const bool bar_;
    std::size_t done_ = 0;
    std::string current_;
    std::size_t shown_width_ = 0;  // columns the bar takes now; 0 when not shown
    std::chrono::steady_clock::time_point start_, last_draw_;
};

// Terminal columns a UTF-8 string takes (East Asian wide characters count two).
std::size_t display_width(const std::string& s);

}  // namespace cli
