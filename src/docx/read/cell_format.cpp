// Spreadsheet dates for chart labels.
#include "read/cell_format.h"

#include <cmath>
#include <cstdio>

namespace docx {
namespace {

constexpr const char* month_names[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};
constexpr const char* day_names[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

struct civil {
    long long y;
    unsigned m, d;
};

// Days since 1970-01-01 → date (proleptic Gregorian).
civil from_days(long long z) {
    // Shifts the epoch to 1 March of year 0, so each counted year begins in March and a leap day
    // falls on its last day. Day 0 becomes 719468, which gives era 4, doe 135080, yoe 369, doy 306
    // and mp 10, and so 1 January 1970.
    z += 719468;
    // An era is 400 years, or 146097 days. The adjustment for negative z makes the division round
    // down, which keeps doe within 0 to 146096.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, so they get one year added back:
    // 1969 becomes 1970 in the example above.
    return {y + (m <= 2), m, d};
}

// Walks a format's date tokens; `each` gets a token letter and its run
// length, or 0 and literal text.
template <typename F>
void tokens(std::string_view f, F&& each) {
    // Only the first section counts (positive numbers).
    for (std::size_t i = 0; i < f.size();) {
        char c = f[i];
        if (c == ';') return;
        if (c == '"') {
            std::size_t end = f.find('"', i + 1);
            if (end == std::string_view::npos) end = f.size();
            each(0, f.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        if (c == '\\' && i + 1 < f.size()) {
            each(0, f.substr(i + 1, 1));
            i += 2;
            continue;
        }
        // Bracketed parts such as colours and conditions are skipped whole; otherwise the d in
        // [Red] would pass for a day.
        if (c == '[') {
            std::size_t end = f.find(']', i);
            i = end == std::string_view::npos ? f.size() : end + 1;
            continue;
        }
        char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        std::size_t j = i;
        while (j < f.size() && (f[j] == c || f[j] == lower || f[j] == lower - 'a' + 'A')) ++j;
        each(lower, f.substr(i, j - i));
        i = j;
    }
}

}  // namespace

bool is_date_format(std::string_view format) {
    bool date = false;
    tokens(format, [&](char t, std::string_view) { date = date || t == 'y' || t == 'd' || t == 'm'; });
    return date;
}

std::string format_date(double serial, std::string_view format, bool system_1904) {
    // This test must come before the cast below, because converting NaN or a huge double to an
    // integer is undefined. Serial 2958465 is 31 December 9999 in the 1900 system.
    if (!std::isfinite(serial) || serial < 1 || serial > 2958465) return {};
    long long day = static_cast<long long>(std::floor(serial));
    // The 1900 system counts a 29 February 1900 that never was.
    long long unix_days = system_1904 ? day - 24107 : day < 60 ? day - 25568 : day - 25569;
    // In the 1900 system serial 45292 becomes day 19723, which is 1 January 2024. Serials 59 and
    // 60 both land on 28 February 1900, and 61 on 1 March.
    civil c = from_days(unix_days);
    // The remainder is negative for days before 1970, and adding 11 makes it positive as well as
    // moving Thursday to index 4. Day -1 gives (-1 + 11) % 7 = 3, Wednesday.
    int weekday = static_cast<int>(((unix_days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    std::string out;
    // Tells the two meanings of m apart. In "d/m/yyyy h:mm" the first m prints the month; the h
    // then sets this flag, so mm is dropped as minutes.
    bool after_hour = false;
    tokens(format, [&](char t, std::string_view run) {
        char buf[16];
        std::size_t n = run.size();
        switch (t) {
        case 0: out += run; break;
        case 'y':
            std::snprintf(buf, sizeof buf, n <= 2 ? "%02lld" : "%04lld", n <= 2 ? c.y % 100 : c.y);
            out += buf;
            break;
        case 'm':
            if (after_hour) break;  // minutes
            if (n >= 4) out += month_names[c.m - 1];
            else if (n == 3) out += std::string(month_names[c.m - 1]).substr(0, 3);
            else {
                std::snprintf(buf, sizeof buf, n == 2 ? "%02u" : "%u", c.m);
                out += buf;
            }
            break;
        case 'd':
            if (n >= 4) out += day_names[weekday];
            else if (n == 3) out += std::string(day_names[weekday]).substr(0, 3);
            else {
                std::snprintf(buf, sizeof buf, n == 2 ? "%02u" : "%u", c.d);
                out += buf;
            }
            break;
        case 'h': case 's': case 'a': case 'p': after_hour = t == 'h'; break;
        case '/': case '-': case '.': case ' ': case ',': out += run; break;
        default: break;
        }
    });
    // Separators left hanging where a time was dropped.
    while (!out.empty() && (out.back() == ' ' || out.back() == ':' || out.back() == ',')) out.pop_back();
    return out;
}

}  // namespace docx
