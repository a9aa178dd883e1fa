/*
 * Turns a number into the text of a Word number format. format_value picks a builder by the
 * format's name: repeated letters, roman numerals, East Asian counting, enclosed characters,
 * cycles or English words. A number outside a format's range comes back in plain decimal; an
 * unknown name does too, but also clears `known`. Nothing is kept between calls: the alphabets and
 * digit tables are constants handed to the builders, and some builders rely on format_value having
 * checked the range first.
 */
#include "read/number_formats.h"

#include "text/utf8.h"

#include <algorithm>
#include <initializer_list>

namespace docx {
namespace {

std::string from_code_points(std::initializer_list<char32_t> cps) {
    std::string s;
    for (char32_t c : cps) append_utf8(s, c);
    return s;
}

// ---------------------------------------------------------------------------
// Number formats

std::string repeated(const std::string& unit, long long count) {
    std::string s;
    for (long long k = 0; k < count; ++k) s += unit;
    return s;
}

// a..z, aa..zz, aaa..: Word repeats one letter rather than counting in base 26.
// Past 780 (30 letters) the label would only grow; decimal keeps it readable.
std::string letters(long long n, const char32_t* alphabet, int size) {
    // The limit of 30 repeats follows the alphabet's size: 780 for 26 letters, 840 for the 28
    // Russian ones.
    if (n < 1 || n > static_cast<long long>(size) * 30) return std::to_string(n);
    std::string unit;
    // For 28 with 26 letters the index is 27 % 26 = 1 and the count 27 / 26 + 1 = 2, which gives
    // "bb".
    append_utf8(unit, alphabet[(n - 1) % size]);
    return repeated(unit, (n - 1) / size + 1);
}

// Takes away the largest value that still fits until nothing is left. Pairs such as 900 and 4 are
// entries of their own, so the descending order of the table is enough: 1994 goes m, cm, xc, iv.
// Zero, negatives and numbers above 3999 stay decimal.
std::string roman(long long n, bool upper) {
    if (n < 1 || n > 3999) return std::to_string(n);
    static const std::pair<int, const char*> table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                       {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                       {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                       {1, "i"}};
    std::string s;
    for (const auto& [v, text] : table) {
        while (n >= v) {
            s += text;
            n -= v;
        }
    }
    if (upper) std::transform(s.begin(), s.end(), s.begin(), [](char c) { return static_cast<char>(c - 'a' + 'A'); });
    return s;
}

// Characters of one East Asian counting system.
struct counting_system {
    char32_t digits[10];   // 0..9
    char32_t markers[3];   // 10, 100, 1000
    char32_t groups[2];    // 10^4, 10^8
    bool zeros;            // Chinese writes one zero for a run of zero digits; Japanese and Korean don't
    bool drop_one_teens;   // 10..19 (of the leading group) without the leading "one": 十, 十一
    bool drop_one_markers; // no "one" before any of 10/100/1000: 百, 千 (Japanese, Korean)
};

// Chinese-style counting: 一百零一, 一千零一十, 十万.
std::string counting(long long n, const counting_system& cs) {
    // Three groups of four digits reach 10^12 - 1. Beyond that the top group could exceed 9999 and
    // its first digit would index outside the digit table.
    if (n < 0 || n >= 1000000000000LL) return std::to_string(n);
    if (n == 0) return from_code_points({cs.digits[0]});
    // Lowest group first: 120003 becomes {3, 12, 0}. The loop below runs from the top group down.
    int groups[3] = {static_cast<int>(n % 10000), static_cast<int>(n / 10000 % 10000),
                     static_cast<int>(n / 100000000)};
    std::string out;
    bool pending_zero = false;
    bool leading = true;
    for (int g = 2; g >= 0; --g) {
        int v = groups[g];
        if (v == 0) {
            // An empty group in the middle is a gap as well: 100000005 has nothing in its 10^4
            // group, yet gets a single zero, 一亿零五.
            if (!leading) pending_zero = true;
            continue;
        }
        // A gap inside the number (1,0001 → 一万零一) is written as one zero.
        if (!leading && v < 1000) pending_zero = true;
        int digits[4] = {v / 1000, v / 100 % 10, v / 10 % 10, v % 10};
        bool started = false;
        for (int k = 0; k < 4; ++k) {
            int d = digits[k];
            int place = 3 - k;  // 3: thousands ... 0: units
            if (d == 0) {
                // A zero is only remembered here and written when a later digit follows, so a run
                // of them costs one character (1001 → 一千零一) and trailing ones cost none (110 →
                // 一百一十).
                if (started) pending_zero = true;
                continue;
            }
            // The flag is cleared below even in systems that write no zeros, so Japanese 101 is
            // simply 百一.
            if (pending_zero && cs.zeros) append_utf8(out, cs.digits[0]);
            pending_zero = false;
            // The units digit always keeps its "one", as place is 0: Japanese 10000 is 一万. With
            // drop_one_teens alone, 12 is 十二, but 112 is 一百一十二 because the hundreds have already
            // started the group.
            bool drop_one = d == 1 && place > 0 &&
                            (cs.drop_one_markers || (cs.drop_one_teens && leading && !started && place == 1));
            if (!drop_one) append_utf8(out, cs.digits[d]);
            if (place > 0) append_utf8(out, cs.markers[place - 1]);
            started = true;
        }
        // cs.groups holds the marker characters, unlike the local array of values. The lowest
        // group has no marker, hence the index g - 1.
        if (g > 0) append_utf8(out, cs.groups[g - 1]);
        // Zeros at the end of a group only matter if a later group follows.
        pending_zero = digits[3] == 0;
        leading = false;
    }
    return out;
}

const counting_system chinese_simplified = {{U'零', U'一', U'二', U'三', U'四', U'五', U'六', U'七', U'八', U'九'},
                                            {U'十', U'百', U'千'},
                                            {U'万', U'亿'},
                                            true, true, false};
// Neither drop flag is set, so 10 is written 壹拾 where the plain table gives 十.
const counting_system chinese_legal_simplified = {
    {U'零', U'壹', U'贰', U'叁', U'肆', U'伍', U'陆', U'柒', U'捌', U'玖'}, {U'拾', U'佰', U'仟'}, {U'万', U'亿'},
    true, false, false};
const counting_system chinese_traditional = {{U'零', U'一', U'二', U'三', U'四', U'五', U'六', U'七', U'八', U'九'},
                                             {U'十', U'百', U'千'},
                                             {U'萬', U'億'},
                                             true, true, false};
const counting_system chinese_legal_traditional = {
    {U'零', U'壹', U'貳', U'參', U'肆', U'伍', U'陸', U'柒', U'捌', U'玖'}, {U'拾', U'佰', U'仟'}, {U'萬', U'億'},
    true, false, false};
// With no zeros written and no "one" before a marker, 110 is 百十.
const counting_system japanese = {{U'〇', U'一', U'二', U'三', U'四', U'五', U'六', U'七', U'八', U'九'},
                                  {U'十', U'百', U'千'},
                                  {U'万', U'億'},
                                  false, true, true};
const counting_system korean_hangul = {{U'영', U'일', U'이', U'삼', U'사', U'오', U'육', U'칠', U'팔', U'구'},
                                       {U'십', U'백', U'천'},
                                       {U'만', U'억'},
                                       false, true, true};
// Follows the same rules as the Hangul table and differs only in its characters: 21 is 二十一 here
// and 이십일 there.
const counting_system korean_hanja = {{U'零', U'一', U'二', U'三', U'四', U'五', U'六', U'七', U'八', U'九'},
                                      {U'十', U'百', U'千'},
                                      {U'萬', U'億'},
                                      false, true, true};

// Digit by digit: 一〇一.
std::string digit_by_digit(long long n, const char32_t (&digits)[10]) {
    // A minus sign has no entry among the digits and would index outside the array.
    if (n < 0) return std::to_string(n);
    std::string dec = std::to_string(n);
    std::string out;
    for (char c : dec) append_utf8(out, digits[c - '0']);
    return out;
}

// Zero is the circle 〇 here, not the 零 of the Chinese counting tables.
const char32_t ideograph_digits[10] = {U'〇', U'一', U'二', U'三', U'四', U'五', U'六', U'七', U'八', U'九'};
const char32_t hangul_digits[10] = {U'영', U'일', U'이', U'삼', U'사', U'오', U'육', U'칠', U'팔', U'구'};
const char32_t full_width_digits[10] = {U'０', U'１', U'２', U'３', U'４', U'５', U'６', U'７', U'８', U'９'};

// ①..⑳ and the like: consecutive code points from `first` for 1..count.
std::string enclosed(long long n, char32_t first, int count) {
    // The count must not go past the run of consecutive code points that starts at `first`: from ①
    // (U+2460), 20 lands on U+2473, ⑳.
    if (n < 1 || n > count) return std::to_string(n);
    std::string out;
    append_utf8(out, first + static_cast<char32_t>(n - 1));
    return out;
}

// Cycling through a fixed set: 甲 乙 … 癸 甲 …
std::string cycle(long long n, const char32_t* symbols, int size) {
    // Numbers start at 1 and wrap: with ten symbols, 11 has index 10 % 10 = 0 and shows the first
    // one again.
    if (n < 1) return std::to_string(n);
    std::string out;
    append_utf8(out, symbols[(n - 1) % size]);
    return out;
}

const char32_t heavenly_stems[10] = {U'甲', U'乙', U'丙', U'丁', U'戊', U'己', U'庚', U'辛', U'壬', U'癸'};
const char32_t earthly_branches[12] = {U'子', U'丑', U'寅', U'卯', U'辰', U'巳',
                                       U'午', U'未', U'申', U'酉', U'戌', U'亥'};

// Needs 0 <= n < 10^12, which format_value checks; a negative n would index before the table.
// Words are in lower case and without "and": 342 is "three hundred forty-two".
std::string english_cardinal(long long n) {
    static const char* const small[] = {"zero",    "one",     "two",       "three",    "four",
                                        "five",    "six",     "seven",     "eight",    "nine",
                                        "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                        "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char* const tens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty",
                                       "ninety"};
    if (n < 20) return small[n];
    if (n < 100) return std::string(tens[n / 10]) + (n % 10 ? std::string("-") + small[n % 10] : "");
    if (n < 1000)
        return std::string(small[n / 100]) + " hundred" + (n % 100 ? " " + english_cardinal(n % 100) : "");
    static const std::pair<long long, const char*> scales[] = {
        {1000000000LL, " billion"}, {1000000LL, " million"}, {1000LL, " thousand"}};
    // Goes from the largest scale down and lets the first that fits split the number. 12005 gives
    // 12 and 5, each spelled by a call of its own: "twelve thousand five". The upper bound on n
    // keeps the part before a scale below 1000.
    for (const auto& [scale, name] : scales) {
        if (n >= scale)
            return english_cardinal(n / scale) + name + (n % scale ? " " + english_cardinal(n % scale) : "");
    }
    return std::to_string(n);
}

// Only the last word changes, so the cardinal is split after its last space or hyphen:
// "twenty-one" becomes "twenty-first", and "one hundred twelve" becomes "one hundred twelfth".
std::string english_ordinal_words(long long n) {
    std::string s = english_cardinal(n);
    std::size_t start = s.find_last_of(" -");
    start = start == std::string::npos ? 0 : start + 1;
    std::string last = s.substr(start);
    static const std::pair<const char*, const char*> irregular[] = {
        {"one", "first"}, {"two", "second"}, {"three", "third"}, {"five", "fifth"},
        {"eight", "eighth"}, {"nine", "ninth"}, {"twelve", "twelfth"}};
    for (const auto& [card, ord] : irregular) {
        if (last == card) return s.substr(0, start) + ord;
    }
    // Tens lose their y: "twenty" becomes "twentieth". The other words just take "th".
    if (last.back() == 'y') return s.substr(0, s.size() - 1) + "ieth";
    return s + "th";
}

// The shift is right only for a first letter from a to z, which the English number words have.
std::string capitalised(std::string s) {
    if (!s.empty()) s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// The last digit picks the suffix, except that numbers ending in 11 to 13 take "th": 111 gives
// "111th", 121 gives "121st". Expects n >= 0, since the remainder of a negative number would match
// none of the cases.
std::string english_ordinal(long long n) {
    long long r100 = n % 100;
    const char* suffix = "th";
    if (r100 < 11 || r100 > 13) {
        switch (n % 10) {
            case 1: suffix = "st"; break;
            case 2: suffix = "nd"; break;
            case 3: suffix = "rd"; break;
            default: break;
        }
    }
    return std::to_string(n) + suffix;
}

const char32_t lower_latin[26] = {U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm',
                                  U'n', U'o', U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z'};
const char32_t upper_latin[26] = {U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M',
                                  U'N', U'O', U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z'};
// Word's Russian list letters leave out ё й ъ ы ь.
const char32_t lower_cyrillic[28] = {U'а', U'б', U'в', U'г', U'д', U'е', U'ж', U'з', U'и', U'к',
                                     U'л', U'м', U'н', U'о', U'п', U'р', U'с', U'т', U'у', U'ф',
                                     U'х', U'ц', U'ч', U'ш', U'щ', U'э', U'ю', U'я'};
// Same letters in the same order as the lower-case table. Both are passed to `letters` with size
// 28, which has to match the arrays.
const char32_t upper_cyrillic[28] = {U'А', U'Б', U'В', U'Г', U'Д', U'Е', U'Ж', U'З', U'И', U'К',
                                     U'Л', U'М', U'Н', U'О', U'П', U'Р', U'С', U'Т', U'У', U'Ф',
                                     U'Х', U'Ц', U'Ч', U'Ш', U'Щ', U'Э', U'Ю', U'Я'};

}  // namespace

// Formats n; sets known to false for formats we don't have (decimal is used).
std::string format_value(long long n, std::string_view fmt, bool& known) {
    // Set first, so each return of a named format reports it as known, even when the number is out
    // of its range and comes back in decimal.
    known = true;
    if (fmt.empty() || fmt == "decimal" || fmt == "decimalHalfWidth") return std::to_string(n);
    // These are known formats that show no number, so the text is empty rather than decimal.
    if (fmt == "none" || fmt == "bullet") return {};
    if (fmt == "decimalZero") return n >= 0 && n < 10 ? "0" + std::to_string(n) : std::to_string(n);
    if (fmt == "upperRoman") return roman(n, true);
    if (fmt == "lowerRoman") return roman(n, false);
    if (fmt == "upperLetter") return letters(n, upper_latin, 26);
    if (fmt == "lowerLetter") return letters(n, lower_latin, 26);
    if (fmt == "russianLower") return letters(n, lower_cyrillic, 28);
    if (fmt == "russianUpper") return letters(n, upper_cyrillic, 28);
    if (fmt == "ordinal") return n >= 0 ? english_ordinal(n) : std::to_string(n);
    if (fmt == "cardinalText" || fmt == "ordinalText") {
        // Covers both builders below, as the ordinal words start from the cardinal ones.
        if (n < 0 || n >= 1000000000000LL) return std::to_string(n);
        return capitalised(fmt == "cardinalText" ? english_cardinal(n) : english_ordinal_words(n));
    }
    // Each count is the length of that set in Unicode: 20 for the enclosed numbers, 10 for the
    // ideographs taken from ㊀.
    if (fmt == "decimalEnclosedCircle" || fmt == "decimalEnclosedCircleChinese") return enclosed(n, U'①', 20);
    if (fmt == "decimalEnclosedParen") return enclosed(n, U'⑴', 20);
    if (fmt == "decimalEnclosedFullstop") return enclosed(n, U'⒈', 20);
    if (fmt == "ideographEnclosedCircle") return enclosed(n, U'㊀', 10);
    if (fmt == "decimalFullWidth" || fmt == "decimalFullWidth2") return digit_by_digit(n, full_width_digits);
    if (fmt == "chineseCounting" || fmt == "chineseCountingThousand") return counting(n, chinese_simplified);
    if (fmt == "chineseLegalSimplified") return counting(n, chinese_legal_simplified);
    if (fmt == "taiwaneseCounting" || fmt == "taiwaneseCountingThousand") return counting(n, chinese_traditional);
    if (fmt == "ideographLegalTraditional") return counting(n, chinese_legal_traditional);
    if (fmt == "japaneseCounting") return counting(n, japanese);
    if (fmt == "koreanCounting") return counting(n, korean_hangul);
    if (fmt == "koreanDigital2") return counting(n, korean_hanja);
    if (fmt == "ideographDigital" || fmt == "taiwaneseDigital") return digit_by_digit(n, ideograph_digits);
    if (fmt == "koreanDigital") return digit_by_digit(n, hangul_digits);
    if (fmt == "ideographTraditional") return cycle(n, heavenly_stems, 10);
    if (fmt == "ideographZodiac") return cycle(n, earthly_branches, 12);
    if (fmt == "ideographZodiacTraditional") {
        // The sixty-year cycle: 甲子, 乙丑, … 癸亥.
        if (n < 1) return std::to_string(n);
        std::string out;
        // Both tables step together, so a pair comes back after 60, the least common multiple of
        // 10 and 12: 11 gives 甲戌, and 61 gives 甲子 again.
        append_utf8(out, heavenly_stems[(n - 1) % 10]);
        append_utf8(out, earthly_branches[(n - 1) % 12]);
        return out;
    }
    if (fmt == "numberInDash") return "- " + std::to_string(n) + " -";
    if (fmt == "hex") {
        if (n < 0) return std::to_string(n);
        static const char hex_digits[] = "0123456789ABCDEF";
        std::string out;
        // Digits come out lowest first and are put in front: 26 gives A, then 1, so "1A". The loop
        // runs at least once, so 0 gives "0".
        do {
            out.insert(out.begin(), hex_digits[n % 16]);
            n /= 16;
        } while (n > 0);
        return out;
    }
    if (fmt == "chicago") {
        // *, †, ‡, §, then doubled: **, ††, …
        static const char32_t marks[4] = {U'*', U'†', U'‡', U'§'};
        // Stops at ten repeats of the four marks. For 6 the mark is 5 % 4 = 1, †, and the count 5
        // / 4 + 1 = 2, so ††.
        if (n < 1 || n > 40) return std::to_string(n);
        std::string unit;
        append_utf8(unit, marks[(n - 1) % 4]);
        return repeated(unit, (n - 1) / 4 + 1);
    }
    known = false;
    return std::to_string(n);
}

}  // namespace docx
