// The application icon (tools.png), embedded so the program can recreate it.
#pragma once

namespace tools_png {

// A 200x200 RGBA PNG in standard base64, one line, NUL-terminated.
extern const char img[];

}  // namespace tools_png
