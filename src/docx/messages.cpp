#include "messages.h"

namespace docx {

void messages::add(const std::string& what, const std::string& place) {
    if (lines_.size() >= max_messages) {
        ++dropped_;
        return;
    }
    lines_.push_back(place.empty() ? what : what + " (" + place + ")");
}

std::vector<std::string> messages::take() {
    if (dropped_) lines_.push_back("... and " + std::to_string(dropped_) + " more messages");
    dropped_ = 0;
    return std::move(lines_);
}

}  // namespace docx
