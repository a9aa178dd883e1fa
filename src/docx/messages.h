// What the converter skipped or approximated, one line each.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_set>
#include <vector>

namespace docx {

class messages {
public:
    // A construct left out or approximated; `place` says where ("paragraph 12").
    void add(const std::string& what, const std::string& place = {});
    // As add, but only the first time this text is given.
    void add_once(const std::string& what, const std::string& place = {});
    // True the first time `key` is asked about: for a message said once
    // whose text differs between occurrences.
    bool first_time(const std::string& key);
    std::vector<std::string> take();

private:
    // A hostile document could raise one message per element.
    static constexpr std::size_t max_messages = 500;
    std::vector<std::string> lines_;
    std::size_t dropped_ = 0;
    std::unordered_set<std::string> said_;
};

}  // namespace docx
