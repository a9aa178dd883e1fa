// What the converter skipped or approximated, one line each.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace docx {

class messages {
public:
    // A construct left out or approximated; `place` says where ("paragraph 12").
    void add(const std::string& what, const std::string& place = {});
    std::vector<std::string> take();

private:
    // A hostile document could raise one message per element.
    static constexpr std::size_t max_messages = 500;
    std::vector<std::string> lines_;
    std::size_t dropped_ = 0;
};

}  // namespace docx
