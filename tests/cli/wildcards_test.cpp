// The wildcards docx2html expands itself on Windows: matching, Windows's
// order of names, and how arguments are replaced. The pure parts run on
// every system; on Windows the same expansion is also run on real files.
#include "wildcards.h"

#include "output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include "platform.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <windows.h>
#endif

namespace {

struct match_case {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(Wildcards, MatchLikeWindows) {
    const match_case cases[] = {
        {"*.docx", "报告 一.docx", true},
        {"*.docx", "REPORT.DOCX", true},
        {"*.DOCX", "report.docx", true},
        {"报告*.docx", "报告 一.docx", true},
        {"报告*.docx", "总结 报告.docx", false},
        // "?" is one character, whatever its length in UTF-8.
        {"报告?.docx", "报告一.docx", true},
        {"报告?.docx", "报告.docx", false},
        {"报告?.docx", "报告一二.docx", false},
        {"??", "一", false},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*b", "abab", true},
        {"*", "", true},
        {"x*", "", false},
        // What a short name would let through, the long name does not.
        {"*.doc", "a.docx", false},
        {"*.docx", "a.docx.bak", false},
        {"*.*", "README", true},
        {"notes.*", "notes", true},
        {"notes.*", "notes.docx", true},
        {"notes.*", "notesx", false},
        {"É*.docx", "été.docx", true},
        {"ПРИВЕТ?.docx", "приветы.docx", true},
        {"Ł*", "łódź", true},
        {"ａ*", "Ａb", true},
    };
    for (const match_case& c : cases)
        EXPECT_EQ(cli::wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " against " << c.name;
}

TEST(Wildcards, OnlyStarAndQuestionMarkAreWildcards) {
    EXPECT_TRUE(cli::has_wildcard("*.docx"));
    EXPECT_TRUE(cli::has_wildcard("报告?.docx"));
    EXPECT_FALSE(cli::has_wildcard("[报告].docx"));
    EXPECT_FALSE(cli::has_wildcard("-"));
}

// Upper-case comparison puts "_" (0x5F) after the letters, where a
// lower-case one would put it before them.
TEST(Wildcards, SortedAsWindowsListsAFolder) {
    std::vector<std::string> names = {"报告 二.docx", "b.docx", "_draft.docx", "A.docx", "a2.docx",
                                      "报告 一.docx", "Z.docx", "a.docx", "ab.docx"};
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return cli::name_less(a, b); });
    const std::vector<std::string> want = {"A.docx", "a.docx", "a2.docx", "ab.docx",     "b.docx",
                                           "Z.docx", "_draft.docx", "报告 一.docx", "报告 二.docx"};
    EXPECT_EQ(names, want);
}

// A folder of names, as the system's search would give them back.
struct fake_folders {
    std::map<std::string, std::vector<std::string>> names;  // folder part -> names
    std::set<std::string> files;                           // what exists literally
    std::vector<std::string> searched;

    cli::expansion expand(const std::vector<std::string>& args) {
        return cli::expand_wildcards(
            args,
            [this](const std::string& pattern) {
                searched.push_back(pattern);
                const std::size_t cut = pattern.find_last_of("/\\:");
                auto it = names.find(cut == std::string::npos ? "" : pattern.substr(0, cut + 1));
                return it == names.end() ? std::vector<std::string>{} : it->second;
            },
            [this](const std::string& path) { return files.count(path) > 0; });
    }
};

TEST(Wildcards, PatternsReplacedInPlaceByTheirSortedMatches) {
    fake_folders fs;
    fs.names[""] = {"报告 二.docx", "报告 一.docx", "说明.docx", "notes.txt"};
    const cli::expansion e = fs.expand({"first.docx", "报告*.docx", "-", "*.docx"});
    const std::vector<std::string> want = {"first.docx", "报告 一.docx", "报告 二.docx", "-",
                                           "报告 一.docx", "报告 二.docx", "说明.docx"};
    EXPECT_EQ(e.files, want);
    EXPECT_TRUE(e.unmatched.empty());
    // Arguments without wildcards are never searched for.
    EXPECT_EQ(fs.searched, (std::vector<std::string>{"报告*.docx", "*.docx"}));
}

TEST(Wildcards, FolderPartKeptAsTyped) {
    fake_folders fs;
    fs.names["测试 文件/"] = {"报告 一.docx"};
#ifdef _WIN32
    fs.names["测试 文件\\"] = {"报告 一.docx"};
    fs.names["C:"] = {"c.docx"};
    EXPECT_EQ(fs.expand({"测试 文件\\报告*"}).files, std::vector<std::string>{"测试 文件\\报告 一.docx"});
    EXPECT_EQ(fs.expand({"C:*.docx"}).files, std::vector<std::string>{"C:c.docx"});
#endif
    EXPECT_EQ(fs.expand({"测试 文件/报告*"}).files, std::vector<std::string>{"测试 文件/报告 一.docx"});
}

TEST(Wildcards, WhatStaysAsTyped) {
    fake_folders fs;
    fs.names[""] = {"a.docx"};
    fs.names["sub/"] = {"a.docx"};
    fs.files = {"odd*.docx"};

    // A name that exists as it is.
    cli::expansion e = fs.expand({"odd*.docx"});
    EXPECT_EQ(e.files, std::vector<std::string>{"odd*.docx"});
    EXPECT_TRUE(e.unmatched.empty());
    EXPECT_TRUE(fs.searched.empty());

    // Nothing matches: kept, so its error names the pattern.
    e = fs.expand({"a.docx", "报告*.docx"});
    EXPECT_EQ(e.files, (std::vector<std::string>{"a.docx", "报告*.docx"}));
    EXPECT_EQ(e.unmatched, std::vector<std::string>{"报告*.docx"});

    // Found only by the system's looser match (a short name).
    e = fs.expand({"*.doc"});
    EXPECT_EQ(e.unmatched, std::vector<std::string>{"*.doc"});

    // A wildcard in a folder: Windows searches one folder only.
    e = fs.expand({"s*/a.docx"});
    EXPECT_EQ(e.files, std::vector<std::string>{"s*/a.docx"});
    EXPECT_EQ(e.unmatched, std::vector<std::string>{"s*/a.docx"});
}

// A pattern that matched nothing fails alone, naming itself, and the
// other documents of the batch are still planned.
TEST(Wildcards, UnmatchedPatternFailsItsOwnJob) {
    cli::settings s;
    s.inputs = {"a.docx", "报告*.docx"};
    s.unmatched = {"报告*.docx"};
    s.directory = "out";
    cli::plan p;
    std::string error;
    ASSERT_TRUE(cli::make_plan(s, p, error)) << error;
    ASSERT_EQ(p.jobs.size(), 2u);
    EXPECT_EQ(p.jobs[0].failure, "");
    EXPECT_EQ(p.jobs[1].display, "报告*.docx");
    EXPECT_EQ(p.jobs[1].failure, "no file matches this pattern");
    EXPECT_EQ(p.input_keys.size(), 1u);
}

#ifdef _WIN32
// The real search, in a folder with Chinese names and spaces.
TEST(Wildcards, FindsFilesOnWindows) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / cli::path_from_utf8("通配 " + std::to_string(std::random_device{}()));
    const fs::path dir = root / cli::path_from_utf8("测试 文件");
    fs::create_directories(dir / cli::path_from_utf8("报告 目录.docx"));  // a folder: never an input
    for (const char* name : {"报告 二.docx", "报告 一.docx", "说明.DOCX", "~$报告 一.docx", "notes.txt"})
        std::ofstream(dir / cli::path_from_utf8(name)) << "x";
    SetFileAttributesW((dir / cli::path_from_utf8("~$报告 一.docx")).c_str(), FILE_ATTRIBUTE_HIDDEN);
    const fs::path before = fs::current_path();
    fs::current_path(root);

    cli::expansion e = cli::expand_file_arguments({"测试 文件\\*.docx", "测试 文件/报告*.docx", "测试 文件\\无*.docx"});
    fs::current_path(before);
    fs::remove_all(root);

    const std::vector<std::string> want = {"测试 文件\\报告 一.docx", "测试 文件\\报告 二.docx", "测试 文件\\说明.DOCX",
                                           "测试 文件/报告 一.docx", "测试 文件/报告 二.docx", "测试 文件\\无*.docx"};
    EXPECT_EQ(e.files, want);
    EXPECT_EQ(e.unmatched, std::vector<std::string>{"测试 文件\\无*.docx"});
}
#endif

}  // namespace
