#include "messages.h"

namespace docx {

void messages::add_line(std::string line, const std::string& place) {
    if (lines_.size() >= max_messages) {
        ++dropped_;
        return;
    }
    if (!place.empty()) line += " (" + place + ")";
    lines_.push_back(std::move(line));
}

void messages::add(const message& m, const std::string& place) {
    if (lines_.size() >= max_messages) {
        ++dropped_;
        return;
    }
    add_line(text_of(m), place);
}

void messages::add_once(const message& m, const std::string& place) {
    // Keyed by the words: the same words at another place are not said
    // again, the same code with other arguments is.
    std::string text = text_of(m);
    if (first_time(text)) add_line(std::move(text), place);
}

bool messages::first_time(const std::string& key) {
    // Past the message cap nothing more is shown; the keys stop growing too.
    if (said_.size() >= 4 * max_messages) return false;
    return said_.insert(key).second;
}

void messages::add_all(messages& other) {
    for (std::string& line : other.take()) add_line(std::move(line), {});
}

std::vector<std::string> messages::take() {
    if (dropped_) lines_.push_back(text_of(message(msg::more_messages, dropped_)));
    dropped_ = 0;
    return std::move(lines_);
}

}  // namespace docx
