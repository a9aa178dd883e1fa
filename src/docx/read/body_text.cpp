/*
 * Finds the one size, and the one pair of font families, that more than half of the body's
 * non-heading characters are set in. Each call to add() walks one tree and adds to running
 * tallies, so a body can be counted slice by slice before most() is asked. A run's look is
 * resolved through the style sheet the counter refers to, which must outlive it.
 */
#include "read/body_text.h"

#include "xml/xml.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace docx {
namespace {

// A few lines are no sample: a short document keeps its default style's look.
constexpr std::size_t min_sample_characters = 200;

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): the two bytes C3 A9 count as
// one.
std::size_t characters(const char* s) {
    std::size_t n = 0;
    for (; *s; ++s) n += (static_cast<unsigned char>(*s) & 0xC0) != 0x80;
    return n;
}

template <class Key>
void tally(std::vector<std::pair<Key, std::size_t>>& counts, const Key& key, std::size_t n) {
    auto at = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.first == key; });
    if (at == counts.end()) counts.emplace_back(key, n);
    else at->second += n;
}

// The key holding more than half of `total`, if one does.
template <class Key>
const Key* most(const std::vector<std::pair<Key, std::size_t>>& counts, std::size_t total) {
    // At most one key can pass, so the order of entries doesn't matter. Exactly half fails: of
    // 200, 100 is refused and 101 accepted.
    for (const auto& e : counts)
        if (e.second * 2 > total) return &e.first;
    return nullptr;
}

}  // namespace

void body_text_count::add(const pugi::xml_node& body) {
    const styles& sheet = sheet_;
    pugi::xml_node para;
    run_props para_run;
    bool heading = false;
    // Walked without recursion: a slice may nest deeply.
    for (pugi::xml_node n = body.first_child(); n;) {
        // A run's children are not descended into, so runs nested inside a run are not counted.
        if (is(n, "w:r")) {
            std::size_t count = 0;
            for (pugi::xml_node t = n.child("w:t"); t; t = t.next_sibling("w:t")) count += characters(t.child_value());
            // The paragraph may not be the direct parent, as when a link wraps the run.
            pugi::xml_node p = n.parent();
            while (p && p != body && !is(p, "w:p")) p = p.parent();
            if (count && is(p, "w:p")) {
                // Style lookups are done once for consecutive runs of the same paragraph.
                if (p != para) {
                    para = p;
                    std::string style = attr(p.child("w:pPr").child("w:pStyle"), "w:val");
                    if (style.empty() || !sheet.has(style)) style = sheet.default_paragraph_style();
                    heading = sheet.heading_level(style) > 0;
                    para_run = sheet.defaults_run();
                    para_run.merge(sheet.run_chain(style));
                }
                if (!heading) {
                    run_props rp = para_run;
                    pugi::xml_node rpr = n.child("w:rPr");
                    if (const char* rs = child_val(rpr, "w:rStyle")) rp.merge(sheet.run_chain(rs));
                    if (rpr) rp.merge(read_run_props(rpr));
                    total_ += count;
                    // A run with no size counts under the body size, together with runs that state
                    // that size themselves.
                    tally(sizes_, rp.size > 0 ? rp.size : sheet.body_size(), count);
                    tally(families_, std::make_pair(sheet.family_of(rp.latin_family, false), sheet.family_of(rp.east_asia_family, true)), count);
                }
            }
        } else if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && n != body && !n.next_sibling()) n = n.parent();
        // Climbing stops at the body, or the walk would go on into its siblings.
        if (!n || n == body) break;
        n = n.next_sibling();
    }
}

body_text_look body_text_count::most() const {
    body_text_look look;
    if (total_ < min_sample_characters) return look;
    // Qualified because the member most() hides the template. Size and families are judged
    // separately, so one may be set without the other.
    if (const int* s = docx::most(sizes_, total_)) look.size = *s;
    if (const auto* f = docx::most(families_, total_)) {
        look.families = true;
        look.latin = f->first;
        look.east_asia = f->second;
    }
    return look;
}

}  // namespace docx
