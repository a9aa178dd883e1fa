#include "numbering.h"

// Placeholder until the numbering tables land: nothing is a list.
namespace docx {
struct numbering::impl {};
void numbering::set_style_num_lookup(std::function<int(const std::string&)>) {}
void numbering::load(const pugi::xml_node&, messages&) {}
int numbering::level_for_style(int, const std::string&) const { return -1; }
list_info numbering::next(int, int) { return {}; }
bool numbering::known(int) const { return false; }
std::string format_number(long long value, const std::string&) { return std::to_string(value); }
}  // namespace docx
