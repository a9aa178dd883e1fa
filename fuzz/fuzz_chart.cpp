// Input → a chart part (and, after the part separator, a theme part) read
// into the chart model and drawn. Whatever the bytes, the result is nothing
// or a well-formed static SVG within the chart bound, and the alt text is
// clean, short UTF-8.
#include "fuzz_support.h"
#include "render/chart_svg.h"
#include "input_limits.h"
#include "read/chart.h"
#include "text/escape.h"
#include "xml/xml.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void broken(const std::string& what) {
    std::fprintf(stderr, "chart result breaks an invariant: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    docx::xml_part x;
    const docx::theme_colors theme =
        fuzz::parse_part_and_theme(std::string_view(reinterpret_cast<const char*>(data), size), x);
    if (!x.ok) return 0;
    docx::chart_reading r = docx::read_chart(x.doc.child("c:chartSpace"), theme);
    std::size_t points = 0;
    for (const docx::chart_group& g : r.result.groups) {
        if (g.series.empty()) broken("a plot group without series");
        for (const docx::chart_series& s : g.series) {
            if (s.values.size() > docx::limits::max_chart_points) broken("series past the point limit");
            points += s.values.size();
        }
    }
    if (points > docx::limits::max_chart_drawn_points) broken(std::to_string(points) + " points kept");
    std::string alt = docx::describe_chart(r.result);
    if (alt.size() > 1024 || docx::clean_utf8(alt) != alt) broken("alt text not short clean UTF-8");

    // The frame's size is picked from the input, as a document's extent would be.
    double w = static_cast<double>(size % 700) + (size & 1 ? 0.5 : 0), h = static_cast<double>(size % 400);
    std::string problem = fuzz::drawn_svg_problem(docx::draw_chart(r.result, w, h), docx::limits::max_chart_svg_bytes);
    if (!problem.empty()) broken(problem);
    return 0;
}
