// The real Word 97-2003 documents of the corpus (doc/MANIFEST.tsv): each
// converts without an error, and for a few, words LibreOffice shows for
// the same file are in our HTML too.
#include "corpus.h"

#include "docx/convert.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::filesystem::path doc_dir() { return docx_test::corpus_dir() / "doc"; }

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> manifest_files() {
    std::ifstream manifest(doc_dir() / "MANIFEST.tsv");
    std::vector<std::string> files;
    std::string line;
    std::getline(manifest, line);  // header
    while (std::getline(manifest, line)) {
        std::string file = line.substr(0, line.find('\t'));
        if (!file.empty()) files.push_back(file);
    }
    return files;
}

TEST(DocCorpus, EveryFileConverts) {
    CORPUS_REQUIRED(doc_dir() / "MANIFEST.tsv");
    const std::vector<std::string> files = manifest_files();
    ASSERT_GE(files.size(), 30u);
    for (const std::string& file : files) {
        const std::string bytes = read_file(doc_dir() / std::filesystem::u8path(file));
        ASSERT_FALSE(bytes.empty()) << file;
        docx::result r = docx::convert(bytes);
        EXPECT_TRUE(r.ok()) << file << ": " << r.error_message;
        EXPECT_FALSE(r.html.empty()) << file;
    }
}

struct words_case {
    const char* file;
    std::vector<std::string> words;  // as LibreOffice shows them
};

TEST(DocCorpus, WordsLibreOfficeShowsAreInTheHtml) {
    CORPUS_REQUIRED(doc_dir() / "MANIFEST.tsv");
    // Words from LibreOffice's conversion of each file (soffice --convert-to
    // docx), from the body, tables, notes and fields' results.
    const std::vector<words_case> cases = {
        {"footnote.doc", {"Test text", "TestFootnote", "TestEndnote"}},
        {"endingnote.doc", {"Text, text", ", text.", "Ending note text"}},
        {"hyperlink.doc", {"Before text", "Hyperlink text", "after text"}},
        // UTF-16 pieces: Chinese and Cyrillic.
        {"TestChineseProperties.doc", {"\u4E16\u754C\u96C5\u864E", "\u52A0\u62FF\u5927"}},
        {"rasp.doc", {"\u0420\u0430\u0441\u043F\u043E\u0440\u044F\u0436\u0435\u043D\u0438\u0435"}},
        {"Bug33519.doc", {"biala_zvezda@abv.bg", "\u042F\u0432\u043E\u0440 \u0410\u0441\u0435\u043D\u043E\u0432"}},
    };
    for (const words_case& c : cases) {
        docx::result r = docx::convert(read_file(doc_dir() / c.file));
        ASSERT_TRUE(r.ok()) << c.file << ": " << r.error_message;
        for (const std::string& w : c.words) EXPECT_NE(r.html.find(w), std::string::npos) << c.file << ": " << w;
    }
}

TEST(DocCorpus, TitleAsLibreOfficeReadsIt) {
    CORPUS_REQUIRED(doc_dir() / "MANIFEST.tsv");
    // dc:title of LibreOffice's .docx of each file: Hebrew (cp1255),
    // Cyrillic (cp1251), Chinese and plain Latin.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"Bug45473.doc", "\u05D9\u05D5\u05EA\u05E8 \u05DE\u05D7\u05E6\u05D9"},
        {"rasp.doc", "\u0420\u0430\u0441\u043F\u043E\u0440\u044F\u0436\u0435\u043D\u0438\u0435 \u043D\u0430"},
        {"TestChineseProperties.doc", "\u53C3\u8003\u8CC7\u6599"},
        {"64132.doc", "CONCURSO P\u00DABLICO"},
    };
    for (const auto& [file, title] : cases) {
        docx::result r = docx::convert(read_file(doc_dir() / file));
        ASSERT_TRUE(r.ok()) << file << ": " << r.error_message;
        EXPECT_EQ(r.title.rfind(title, 0), 0u) << file << ": " << r.title;
    }
}

}  // namespace
