/*
 * Reads the numbering part into tables of list definitions, nums and level overrides, then gives
 * each numbered paragraph its label. load fills the tables, follows links between definitions and
 * resets the counters; the style lookup has to be set before it, as the links are followed through
 * styles. next must be called once for each numbered paragraph, in document order, because it
 * advances counters shared by the nums that resolve to the same definition. The other queries
 * change nothing. Tables refer to each other by index, so their vectors can grow during loading.
 */
#include "read/numbering.h"

#include "read/bullet_text.h"
#include "read/number_formats.h"
#include "read/shape.h"
#include "text/utf8.h"

#include "input_limits.h"
#include "xml/xml.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <set>
#include <string_view>

namespace docx {

namespace {

// Bounds of the counters and values read from the document.
constexpr int int_min = std::numeric_limits<int>::min();
constexpr int int_max = std::numeric_limits<int>::max();
// Used as the default for ids that can't be read. It lies outside the int range real ids are held
// to, so it can't be taken for one.
constexpr long long ll_min = std::numeric_limits<long long>::min();

// max_list_level is the highest valid index, so the arrays need one entry more.
constexpr int level_count = limits::max_list_level + 1;

// ---------------------------------------------------------------------------
// UTF-8

// Cuts s to at most max_bytes without splitting a character.
std::string utf8_prefix(std::string_view s, std::size_t max_bytes) {
    if (s.size() <= max_bytes) return std::string(s);
    // A byte of the form 10xxxxxx at the cut continues a character, so the cut moves back to where
    // that character starts and leaves it out whole. s[end] exists, because s is longer than
    // max_bytes here.
    std::size_t end = max_bytes;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return std::string(s.substr(0, end));
}


// The formats the model names; the others are number_format::other.
number_format format_named(std::string_view fmt) {
    static const std::pair<const char*, number_format> names[] = {
        {"decimal", number_format::decimal},
        {"decimalZero", number_format::decimal_zero},
        {"lowerLetter", number_format::lower_letter},
        {"upperLetter", number_format::upper_letter},
        {"lowerRoman", number_format::lower_roman},
        {"upperRoman", number_format::upper_roman},
        {"ideographDigital", number_format::ideograph_digital},
        {"chineseCounting", number_format::chinese_counting},
        {"chineseCountingThousand", number_format::chinese_counting_thousand},
        {"chineseLegalSimplified", number_format::chinese_legal_simplified},
        {"taiwaneseCounting", number_format::taiwanese_counting},
        {"taiwaneseCountingThousand", number_format::taiwanese_counting_thousand},
        {"ideographLegalTraditional", number_format::ideograph_legal_traditional},
        {"japaneseCounting", number_format::japanese_counting},
        {"ideographTraditional", number_format::ideograph_traditional},
        {"ideographZodiac", number_format::ideograph_zodiac},
    };
    for (const auto& [name, f] : names)
        if (fmt == name) return f;
    // The label itself is still built by format_value; only the model's name for the format is
    // lost.
    return number_format::other;
}

// What follows the level's own number when the label is that number alone
// ("%2." at level 1 → "."); empty otherwise.
std::string own_number_suffix(std::string_view text, int level) {
    // Levels count from 0 and placeholders from 1. At level 1, "%2)" gives ")", while "%1.%2"
    // fails the prefix test and "%2.%1" the search for a further %.
    std::string self = "%" + std::to_string(level + 1);
    if (text.substr(0, self.size()) != self) return {};
    std::string_view rest = text.substr(self.size());
    if (rest.find('%') != std::string_view::npos) return {};
    return std::string(rest);
}

// ---------------------------------------------------------------------------
// The tables

struct level_def {
    // Stays false for levels the file doesn't describe; these count in decimal from 0 and have no
    // label, as their text is empty.
    bool defined = false;
    long long start = 0;  // w:start; absent means 0
    std::string fmt = "decimal";
    int pad = 0;          // zero-padded width of a w14 "custom" decimal format ("001, 002, ...")
    std::string text;     // w:lvlText
    int restart = -1;     // w:lvlRestart; -1 absent
    bool legal = false;   // w:isLgl
    std::string style;    // w:pStyle
    symbol_font font = symbol_font::none;

    // Worked out once when the level is read, not for every item.
    bool has_label = false;     // a format and a text that can show a label
    bool bullet = false;
    std::string bullet_label;   // a bullet's text, "" when it shows nothing
    long long picture = -1;     // w:lvlPicBulletId
};

struct abstract_def {
    std::array<level_def, level_count> levels;
    std::string num_style_link;
    // Set by resolve_links, to the definition's own index when there is no link or it can't be
    // followed. Whatever asks for a level has to run after that.
    int resolved = -1;  // index of the abstract giving levels and counters
};

struct num_def {
    int abstract = -1;  // index into abstracts, -1 when missing
    // An override to 0 is valid, so "none" has to be negative.
    std::array<long long, level_count> start_override;  // -1: none
    // The one part of a num that changes after loading: next clears it as overrides are applied or
    // passed over.
    std::array<bool, level_count> override_pending{};   // not yet applied
    std::array<int, level_count> lvl_override;          // index into overrides, -1: none
    num_def() {
        start_override.fill(-1);
        lvl_override.fill(-1);
    }
};

// A level that was used and then reset by a higher one is used but not live. next needs the
// difference when a label names such a level: it shows one less than its start, while a level
// never used shows the start itself.
struct counter_state {
    std::array<long long, level_count> value{};
    std::array<bool, level_count> live{};  // false: (re)starts at the next use
    std::array<bool, level_count> used{};  // used at least once in the document
};

// Word's lvlText holds at most 31 characters; longer ones only come from
// broken or hostile files.
constexpr std::size_t max_level_text_bytes = 256;

// Visits matching children in document order, and those inside each branch of an
// mc:AlternateContent. Since no branch is chosen over another, the same id can turn up twice; load
// settles that by keeping the first definition.
template <class F>
void for_each_child(const pugi::xml_node& parent, const char* qname, F&& f) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (is(c, qname)) {
            f(c);
        } else if (is(c, "mc:AlternateContent")) {
            for (pugi::xml_node branch = c.first_child(); branch; branch = branch.next_sibling()) {
                for (pugi::xml_node inner = branch.child(qname); inner; inner = inner.next_sibling(qname)) f(inner);
            }
        }
    }
}

// "001, 002, 003, ..." → 3; anything else → 0.
int zero_pad_width(std::string_view format) {
    std::size_t n = 0;
    while (n < format.size() && format[n] == '0') ++n;
    if (n == 0 || n >= format.size() || format[n] != '1') return 0;
    // Another digit after the 1 means this isn't the first number of a padded series: "010" is
    // turned down, while "001, 002" has two zeros and gives width 3.
    if (n + 1 < format.size() && std::isdigit(static_cast<unsigned char>(format[n + 1]))) return 0;
    return static_cast<int>(std::min<std::size_t>(n + 1, 9));
}

// Serves both a definition's own levels and the full levels inside a w:lvlOverride. What is absent
// keeps the defaults of level_def.
level_def read_level(const pugi::xml_node& lvl) {
    level_def d;
    d.defined = true;
    if (const char* v = child_val(lvl, "w:start")) d.start = parse_int(v, 0, 0, limits::max_list_start);
    if (pugi::xml_node f = find_child(lvl, "w:numFmt")) {
        std::string fmt = attr(f, "w:val");
        if (fmt == "custom") {
            d.pad = zero_pad_width(attr(f, "w:format"));
            // Width 2 is just what decimalZero does, so it takes that name and needs no pad. Only
            // widths from 3 up keep it, and a custom format that isn't a padded series falls back
            // to decimal.
            fmt = d.pad == 2 ? "decimalZero" : "decimal";
            if (d.pad <= 2) d.pad = 0;
        }
        if (!fmt.empty()) d.fmt = fmt;
    }
    if (pugi::xml_node t = lvl.child("w:lvlText")) {
        pugi::xml_attribute null_text = t.attribute("w:null");
        // A true w:null means there is no text whatever w:val holds, so the level ends up without
        // a label.
        if (!(null_text && on_off_value(null_text.value())))
            d.text = utf8_prefix(attr(t, "w:val"), max_level_text_bytes);
    }
    if (const char* v = child_val(lvl, "w:lvlRestart")) d.restart = static_cast<int>(parse_int(v, -1, -1, 100));
    d.legal = on_off(lvl, "w:isLgl") == 1;
    if (const char* v = child_val(lvl, "w:pStyle")) d.style = v;
    // The font is needed to read a bullet's text; w:hAnsi is tried only when w:ascii is empty.
    if (pugi::xml_node fonts = lvl.child("w:rPr").child("w:rFonts")) {
        const char* name = attr(fonts, "w:ascii");
        if (!*name) name = attr(fonts, "w:hAnsi");
        d.font = font_kind(name);
    }
    if (const char* v = child_val(lvl, "w:lvlPicBulletId")) d.picture = parse_int(v, -1, 0, int_max);
    // With the format "none" even literal text in w:lvlText shows nothing.
    d.has_label = d.fmt != "none" && !d.text.empty();
    d.bullet = d.fmt == "bullet";
    if (d.has_label && d.bullet) {
        d.bullet_label = bullet_text(d.text, d.font);
    }
    return d;
}

// One counter value in a level's own format.
std::string level_number(long long v, const level_def& d) {
    // A number wider than the pad is left whole: with pad 3, 7 gives "007" and 1234 stays "1234".
    if (d.pad > 0 && v >= 0) {
        std::string digits = std::to_string(v);
        if (digits.size() < static_cast<std::size_t>(d.pad)) digits.insert(0, d.pad - digits.size(), '0');
        return digits;
    }
    // The answer in `known` is dropped, since load has already reported the unknown formats.
    bool known = true;
    return format_value(v, d.fmt, known);
}

bool zero_padded(const level_def& d) { return d.pad > 0 || d.fmt == "decimalZero"; }

// Legal numbering shows every level in decimal; a zero-padded level is
// decimal already and keeps its zeros ("01.1").
std::string legal_number(long long v, const level_def& d) {
    return zero_padded(d) ? level_number(v, d) : std::to_string(v);
}

// Gives -1 for a missing or out-of-range level, which callers skip. Clamping it would put the
// definition on a level it wasn't written for.
int level_index(const pugi::xml_node& lvl) {
    long long i = parse_int(attr(lvl, "w:ilvl"), -1, -1, 1000);
    return i >= 0 && i < level_count ? static_cast<int>(i) : -1;
}

// A value outside the int range stops at the nearest end instead of changing in the cast.
int clamp_int(long long v) { return static_cast<int>(std::clamp<long long>(v, int_min, int_max)); }

// VML (w:pict, the form Word writes) or DrawingML (w:drawing).
picture_bullet read_picture_bullet(const pugi::xml_node& b) {
    picture_bullet p;
    if (pugi::xml_node shape = b.child("w:pict").child("v:shape")) {
        p.rel_id = attr(shape.child("v:imagedata"), "r:id");
        double rotation = 0;
        // The rotation is only there because the call has to store it somewhere; it isn't kept.
        vml_style_size(attr(shape, "style"), p.width_px, p.height_px, rotation);
    } else if (pugi::xml_node holder = b.child("w:drawing").first_child()) {
        pugi::xml_node ext = holder.child("wp:extent");
        // Sizes are in EMU, 914400 to the inch; at 96 pixels to the inch that is 9525 to a pixel,
        // so 190500 gives 20 px.
        p.width_px = static_cast<double>(parse_int(attr(ext, "cx"), 0, 0, 1LL << 40)) / 9525;
        p.height_px = static_cast<double>(parse_int(attr(ext, "cy"), 0, 0, 1LL << 40)) / 9525;
        pugi::xml_node pic = holder.child("a:graphic").child("a:graphicData").child("pic:pic");
        p.rel_id = attr(pic.child("pic:blipFill").child("a:blip"), "r:embed");
    }
    return p;
}

}  // namespace

struct numbering::impl {
    std::function<int(const std::string&)> style_num;
    std::vector<abstract_def> abstracts;
    std::map<int, num_def> nums;
    // Levels from the overrides of all nums together; a num finds its own through lvl_override.
    std::vector<level_def> overrides;
    // next indexes this by the resolved definition, so nums that reach one definition, directly or
    // through a link, continue a single count.
    std::vector<counter_state> counters;  // per abstract index
    std::map<long long, picture_bullet> pictures;  // by w:numPicBulletId

    // A num that is found may still have abstract -1, which callers must check before they ask for
    // its levels.
    const num_def* find_num(int num_id) const {
        if (num_id == 0) return nullptr;  // numId 0 switches numbering off
        auto it = nums.find(num_id);
        return it == nums.end() ? nullptr : &it->second;
    }

    // The level definition num uses at ilvl.
    const level_def& level(const num_def& num, int ilvl) const {
        // An override replaces the whole level. Only its restart value comes from the definition,
        // copied in by load.
        if (num.lvl_override[ilvl] >= 0) return overrides[num.lvl_override[ilvl]];
        return abstracts[abstracts[num.abstract].resolved].levels[ilvl];
    }

    long long start(const num_def& num, int ilvl) const {
        return num.start_override[ilvl] >= 0 ? num.start_override[ilvl] : level(num, ilvl).start;
    }

    void resolve_links(messages& msgs);
};

// For each definition with a link, goes from the linked style to the style's num and on to that
// num's definition, until it meets one without a link. If definition 0 links to a style whose num
// uses definition 2, and 2 has no link, 0 resolves to 2. A chain that breaks leaves the definition
// resolved to itself and adds a message.
void numbering::impl::resolve_links(messages& msgs) {
    for (std::size_t a = 0; a < abstracts.size(); ++a) {
        abstracts[a].resolved = static_cast<int>(a);
        if (abstracts[a].num_style_link.empty()) continue;
        std::set<std::size_t> seen{a};
        std::size_t cur = a;
        bool ok = false;
        for (int step = 0; step < limits::max_style_chain; ++step) {
            const std::string& link = abstracts[cur].num_style_link;
            if (link.empty()) {
                ok = true;
                break;
            }
            int num_id = style_num ? style_num(link) : -1;
            const num_def* num = find_num(num_id);
            // The insert fails for a definition already visited, which ends a ring of links. `ok`
            // is still false then, as it is when the num or its definition is missing.
            if (!num || num->abstract < 0 || !seen.insert(static_cast<std::size_t>(num->abstract)).second) break;
            cur = static_cast<std::size_t>(num->abstract);
        }
        if (ok) {
            abstracts[a].resolved = static_cast<int>(cur);
        } else {
            msgs.add(message(msg::list_style_unfollowed, abstracts[a].num_style_link), "numbering");
        }
    }
}

// The pointer leads into the loaded tables and is no longer valid after another load.
const picture_bullet* numbering::picture_of(int num_id, int ilvl) const {
    if (!impl_) return nullptr;
    const num_def* num = impl_->find_num(num_id);
    if (!num || num->abstract < 0) return nullptr;
    const level_def& def = impl_->level(*num, std::clamp(ilvl, 0, limits::max_list_level));
    auto it = def.picture >= 0 ? impl_->pictures.find(def.picture) : impl_->pictures.end();
    // A bullet without a relationship id has no image to show, so it counts as no picture.
    return it == impl_->pictures.end() || it->second.rel_id.empty() ? nullptr : &it->second;
}

// Has an effect only on a later load, the one place where links are resolved.
void numbering::set_style_num_lookup(std::function<int(const std::string& style_id)> lookup) {
    if (!impl_) impl_ = std::make_shared<impl>();
    impl_->style_num = std::move(lookup);
}

// The order of the steps matters: definitions are read before the nums that look them up by id,
// and links are resolved once both are there. Tables and counters are emptied, so loading again
// starts the numbering afresh.
void numbering::load(const pugi::xml_node& numbering_root, messages& msgs) {
    if (!impl_) impl_ = std::make_shared<impl>();
    impl& m = *impl_;
    m.abstracts.clear();
    m.nums.clear();
    m.overrides.clear();

    m.pictures.clear();
    for_each_child(numbering_root, "w:numPicBullet", [&](const pugi::xml_node& b) {
        long long id = parse_int(attr(b, "w:numPicBulletId"), -1, 0, int_max);
        if (id >= 0 && !m.pictures.count(id)) m.pictures.emplace(id, read_picture_bullet(b));
    });
    std::map<long long, int> abstract_by_id;
    for_each_child(numbering_root, "w:abstractNum", [&](const pugi::xml_node& a) {
        long long id = parse_int(attr(a, "w:abstractNumId"), ll_min, int_min, int_max);
        if (id == ll_min || abstract_by_id.count(id)) return;  // the first definition wins
        abstract_def def;
        for_each_child(a, "w:lvl", [&](const pugi::xml_node& lvl) {
            // The first w:lvl for a level wins, like the first definition for an id.
            int i = level_index(lvl);
            if (i >= 0 && !def.levels[i].defined) def.levels[i] = read_level(lvl);
        });
        if (const char* link = child_val(a, "w:numStyleLink")) def.num_style_link = link;
        abstract_by_id[id] = static_cast<int>(m.abstracts.size());
        m.abstracts.push_back(std::move(def));
    });

    for_each_child(numbering_root, "w:num", [&](const pugi::xml_node& n) {
        long long id = parse_int(attr(n, "w:numId"), ll_min, int_min, int_max);
        if (id == ll_min || id == 0 || m.nums.count(static_cast<int>(id))) return;
        num_def num;
        if (const char* v = child_val(n, "w:abstractNumId")) {
            auto it = abstract_by_id.find(parse_int(v, ll_min, int_min, int_max));
            if (it != abstract_by_id.end()) num.abstract = it->second;
        }
        // The num is kept without a definition: `known` still answers true for it, while next
        // returns no label and counts nothing.
        if (num.abstract < 0)
            msgs.add(message(msg::list_definition_missing, id), "numbering");
        for_each_child(n, "w:lvlOverride", [&](const pugi::xml_node& o) {
            int i = level_index(o);
            if (i < 0) return;
            if (const char* v = child_val(o, "w:startOverride")) {
                num.start_override[i] = parse_int(v, 0, 0, limits::max_list_start);
                // Kept apart from the value, because the restart happens once while the value goes
                // on serving as the level's start.
                num.override_pending[i] = true;
            }
            if (pugi::xml_node lvl = o.child("w:lvl"); lvl && num.lvl_override[i] < 0) {
                num.lvl_override[i] = static_cast<int>(m.overrides.size());
                m.overrides.push_back(read_level(lvl));
            }
        });
        m.nums.emplace(static_cast<int>(id), num);
    });

    m.resolve_links(msgs);
    m.counters.assign(m.abstracts.size(), counter_state{});

    // Word ignores lvlRestart in an override; the abstract's value counts.
    for (auto& [id, num] : m.nums) {
        if (num.abstract < 0) continue;
        const abstract_def& base = m.abstracts[m.abstracts[num.abstract].resolved];
        for (int i = 0; i < level_count; ++i) {
            // This has to wait until links are resolved, as the value comes from the resolved
            // definition. Each entry belongs to one level of one num, so no other num is affected.
            if (num.lvl_override[i] >= 0) m.overrides[num.lvl_override[i]].restart = base.levels[i].restart;
        }
    }

    std::set<std::string> unknown;
    // Formats the number 1 just to learn whether the name is known. The set limits the message to
    // one for each name, however many levels use it.
    auto note_format = [&](const level_def& d) {
        bool known = true;
        format_value(1, d.fmt, known);
        if (!known && unknown.insert(d.fmt).second)
            msgs.add(message(msg::number_format_as_decimal, d.fmt), "numbering");
    };
    for (const abstract_def& a : m.abstracts)
        for (const level_def& d : a.levels)
            if (d.defined) note_format(d);
    for (const level_def& d : m.overrides) note_format(d);
}

int numbering::level_for_style(int num_id, const std::string& style_id) const {
    if (!impl_ || style_id.empty()) return -1;
    const num_def* num = impl_->find_num(num_id);
    if (!num || num->abstract < 0) return -1;
    // When several levels name the style, the lowest index wins.
    for (int i = 0; i < level_count; ++i) {
        if (impl_->level(*num, i).style == style_id) return i;
    }
    return -1;
}

bool numbering::known(int num_id) const { return impl_ && impl_->find_num(num_id) != nullptr; }

// Advances the counter of one level and builds the label from the counters. The level and value
// are filled in even when there is no label to show; info.list is set only along with a label. A
// num that is unknown or has no definition leaves the counters as they are.
list_info numbering::next(int num_id, int ilvl) {
    list_info info;
    if (!impl_) return info;
    impl& m = *impl_;
    auto it = num_id == 0 ? m.nums.end() : m.nums.find(num_id);
    if (it == m.nums.end() || it->second.abstract < 0) return info;
    num_def& num = it->second;
    const int L = std::clamp(ilvl, 0, limits::max_list_level);
    const int list = m.abstracts[num.abstract].resolved;
    counter_state& c = m.counters[list];

    // A startOverride restarts its level the first time this num is used there.
    // Levels above the one the num is first used at have counted on past
    // their restart point: theirs no longer applies ("1, 1.1, 1.2, 2", not "1").
    for (int k = 0; k < L; ++k) num.override_pending[k] = false;
    // With `live` off, the next line but two takes the start, which is the override: if the list
    // stands at 2 and another num of it has a startOverride of 5, its items show 5, 6.
    if (num.override_pending[L]) {
        c.live[L] = false;
        num.override_pending[L] = false;
    }
    // With starts of 1 and the text "%1.%2" on level 1, calls at levels 0, 1, 1, 0, 1 count 1,
    // 1.1, 1.2, 2, 2.1.
    c.value[L] = c.live[L] ? c.value[L] + 1 : m.start(num, L);
    c.live[L] = true;
    c.used[L] = true;

    // Deeper levels restart when any level above them is used. lvlRestart n
    // narrows that to levels 0..n-1 (Word: the named level or any higher);
    // 0 means never; naming a level at or below itself changes nothing.
    for (int d = L + 1; d < level_count; ++d) {
        int r = m.level(num, d).restart;
        if (r == 0) continue;
        // For level 3 with a restart of 2, r - 1 is 1: using level 0 or 1 resets it, using level 2
        // doesn't.
        if (r < 0 || L <= r - 1) c.live[d] = false;
    }

    const level_def& def = m.level(num, L);
    info.level = L;
    info.value = clamp_int(c.value[L]);
    // Comes after the counting, so a level without a label still takes a number and resets the
    // deeper ones.
    if (!def.has_label) return info;

    if (def.bullet) {
        if (def.bullet_label.empty()) return info;
        info.label = def.bullet_label;
        info.list = list;
        info.bullet = true;
        return info;
    }

    std::string label;
    const std::string& text = def.text;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A % without a digit from 1 to 9 after it is ordinary text and is copied.
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            // Placeholders count from 1, levels from 0. The test against L below also keeps k
            // inside the level arrays.
            int k = text[i + 1] - '1';
            ++i;
            // Word drops the whole label when it names a deeper level.
            if (k > L) return info;
            const level_def& ref = m.level(num, k);
            // A level not used yet shows its start ("1.1" under no chapter);
            // one waiting to restart shows one less ("1.0.1" when a level is skipped).
            long long v = k == L || c.live[k] ? c.value[k]
                          : c.used[k]         ? std::max(0LL, m.start(num, k) - 1)
                                              : m.start(num, k);
            // The level being labelled decides on legal numbering, not the one referred to: where
            // level 0 is upper roman and stands at 2, "%1.%2" gives "II.1" without it and "2.1"
            // with it.
            label += def.legal ? legal_number(v, ref) : level_number(v, ref);
        } else {
            label += text[i];
        }
    }
    // Can happen when the text is only a placeholder for a higher level whose format shows
    // nothing.
    if (label.empty()) return info;
    info.list = list;
    info.label = std::move(label);
    // Names the format the label really shows: a pad of 3 or more has no name in the model, and a
    // legal level in roman numerals appears in decimal.
    info.format = def.pad > 0 ? number_format::other
                  : def.legal && !zero_padded(def) ? number_format::decimal
                                                    : format_named(def.fmt);
    info.suffix = own_number_suffix(text, L);
    return info;
}

// Gives other code, such as the note marks, the same formats as lists. An unknown format quietly
// becomes decimal.
std::string format_number(long long value, const std::string& num_fmt) {
    bool known = true;
    return format_value(value, num_fmt, known);
}

}  // namespace docx
