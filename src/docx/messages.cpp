#include "messages.h"

namespace docx {

void messages::add(const std::string& what, const std::string& place) {
    if (lines_.size() >= max_messages) {
        ++dropped_;
        return;
    }
    lines_.push_back(place.empty() ? what : what + " (" + place + ")");
}

void messages::add_once(const std::string& what, const std::string& place) {
    if (first_time(what)) add(what, place);
}

bool messages::first_time(const std::string& key) {
    // Past the message cap nothing more is shown; the keys stop growing too.
    if (said_.size() >= 4 * max_messages) return false;
    return said_.insert(key).second;
}

std::vector<std::string> messages::take() {
    if (dropped_) lines_.push_back("... and " + std::to_string(dropped_) + " more messages");
    dropped_ = 0;
    return std::move(lines_);
}

}  // namespace docx
