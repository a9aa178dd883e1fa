// The one family of faults thrown inside the library: a document that goes
// past a limit, or whose structures contradict themselves, while deep in
// reading or writing. Each carries the error_kind it ends the conversion
// with; convert() catches the base and never lets one leave the library.
// Between stages, and in the public API, failures are returned instead, as
// a package_error (package/package.h) or a result.
#pragma once

#include "docx/convert.h"

#include <stdexcept>
#include <string>

namespace docx {

struct conversion_error : std::runtime_error {
    conversion_error(error_kind k, const std::string& what) : std::runtime_error(what), kind(k) {}
    error_kind kind;
};

}  // namespace docx
