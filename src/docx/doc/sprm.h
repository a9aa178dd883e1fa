// Property lists (grpprl): a sequence of single property modifiers, each a
// 16-bit code whose top bits give its operand's size.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace docx::doc {

// Calls `each` with every modifier's code and operand, in order. A list cut
// short ends at the last whole modifier: what precedes it still applies.
void for_each_sprm(std::string_view grpprl, const std::function<void(std::uint16_t, std::string_view)>& each);

// Little-endian operands; 0 when the operand is shorter.
std::uint32_t operand_u(std::string_view op);
std::int32_t operand_i16(std::string_view op);

}  // namespace docx::doc
