// The compound-file reader on small files the tests write themselves: good
// ones read back byte for byte, and each kind of damage a hostile file can
// carry ends in a typed error that says what is wrong.
#include "cfb_writer.h"
#include "limit_error.h"
#include "package/compound_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using docx::compound_file;
using docx::compound_file_error;
using namespace docx_test;

namespace {

// The byte at i is seed + (i * 7) % 251. Since 251 is prime and divides neither 64 nor 512, the
// sequence is out of step from one sector to the next, so a reader that swaps, repeats or skips a
// sector returns different bytes. With seed 'a' (97) the bytes go 97, 104, 111, and i = 36 gives
// 252 % 251 = 1, so 98.
std::string pattern(std::size_t n, char seed) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 % 251);
    return s;
}

// 100 bytes fill one 64-byte mini sector and 36 bytes of a second, so reading it back needs a link
// of the mini chain and a partly used last sector.
const std::string small_stream = pattern(100, 'a');    // in the mini stream
// 5000 bytes lie above the format's 4096-byte cutoff for the mini stream. They need ten 512-byte
// sectors, the tenth holding 392 bytes, so a right answer must trim the chain to the stated size.
const std::string large_stream = pattern(5000, 'b');   // in sectors of its own

}  // namespace

TEST(CompoundFile, ReadsSmallAndLargeStreamsByName) {
    std::string file = compound_file_bytes({{"Small", small_stream}, {"WordDocument", large_stream}, {"Empty", ""}});
    compound_file cf(file);
    EXPECT_EQ(cf.read_stream("Small"), small_stream);
    EXPECT_EQ(cf.read_stream("WordDocument"), large_stream);
    EXPECT_EQ(cf.read_stream("worddocument"), large_stream);  // names compare without case
    EXPECT_EQ(cf.read_stream("Empty"), "");
    EXPECT_TRUE(cf.has_stream("Small"));
    EXPECT_FALSE(cf.has_stream("1Table"));
    EXPECT_THROW(cf.read_stream("1Table"), compound_file_error);
    // The count covers bytes handed out, repeats included: 100 for the small stream plus 5000 for
    // each of the two spellings, 10100 in all. The empty stream, the lookups and the refused name
    // add nothing. Keeping a copy of a stream already read would change this sum.
    EXPECT_EQ(cf.bytes_read(), small_stream.size() + 2 * large_stream.size());
}

TEST(CompoundFile, SignatureDecidesWhatIsACompoundFile) {
    EXPECT_TRUE(compound_file::has_signature(compound_file_bytes({{"A", "x"}})));
    EXPECT_FALSE(compound_file::has_signature("PK\x03\x04"));
    EXPECT_FALSE(compound_file::has_signature(""));
    EXPECT_THROW(compound_file("not one at all"), compound_file_error);
}

// One way to break a good file. The damage function gets the bytes together with the layout the
// writer recorded, so it can patch a field by position instead of searching for it.
struct hostile_cfb {
    const char* name;
    std::function<void(std::string&, const cfb_layout&)> damage;
    const char* says;  // part of the error's message
};

class CompoundFileHostile : public ::testing::TestWithParam<hostile_cfb> {};

TEST_P(CompoundFileHostile, EndsInATypedErrorThatSaysWhy) {
    cfb_layout l;
    // The third stream, 40000 bytes or 79 sectors, makes the file large enough for a false size of
    // 20000 to pass the comparison with the file, so that the chain's own length has to expose it.
    // It also lends a sector to the DIFAT case.
    std::string file = compound_file_bytes({{"Small", small_stream}, {"Large", large_stream}, {"Huge", pattern(40000, 'c')}}, &l);
    GetParam().damage(file, l);
    // Opening and reading share one try block because some damage shows while the tables are
    // loaded and some when a chain is followed. An exception of another type isn't caught here and
    // fails the test.
    try {
        compound_file cf(file);
        for (const char* name : {"Small", "Large", "Huge"}) cf.read_stream(name);
        FAIL() << "no error";
    } catch (const compound_file_error& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
    }
}

// The allocation table of these files is in sector 0, so the entry for sector n is the 32-bit
// number at fat + 4 * n. Writing a sector's own number there makes its chain loop.
const std::size_t fat = cfb_sector_offset(0);

INSTANTIATE_TEST_SUITE_P(
    Damage, CompoundFileHostile,
    ::testing::Values(
        hostile_cfb{"header_cut_short", [](std::string& f, const cfb_layout&) { f.resize(300); }, "header is cut short"},
        hostile_cfb{"sector_size_not_512_or_4096", [](std::string& f, const cfb_layout&) { put_u16(f, 30, 10); }, "sector size"},
        hostile_cfb{"mini_sector_size_not_64", [](std::string& f, const cfb_layout&) { put_u16(f, 32, 7); }, "mini sector"},
        hostile_cfb{"stream_chain_loops",
                    [](std::string& f, const cfb_layout& l) { put_u32(f, fat + 4 * l.first_sector.at("Large"), l.first_sector.at("Large")); },
                    "loops back"},
        hostile_cfb{"stream_chain_leaves_the_table",
                    [](std::string& f, const cfb_layout& l) { put_u32(f, fat + 4 * l.first_sector.at("Large"), 5000); },
                    "does not exist"},
        hostile_cfb{"stream_starts_past_the_file",
                    [](std::string& f, const cfb_layout& l) { put_u32(f, cfb_entry_offset(l, l.entry.at("Large")) + 116, 0xFFFFFF00u); },
                    "does not exist"},
        hostile_cfb{"stream_larger_than_the_file",
                    [](std::string& f, const cfb_layout& l) { put_u32(f, cfb_entry_offset(l, l.entry.at("Large")) + 120, 100u << 20); },
                    "larger than the file"},
        hostile_cfb{"stream_longer_than_its_chain",
                    [](std::string& f, const cfb_layout& l) { put_u32(f, cfb_entry_offset(l, l.entry.at("Large")) + 120, 20000); },
                    "shorter than its stated size"},
        hostile_cfb{"small_stream_chain_loops",
                    [](std::string& f, const cfb_layout& l) { put_u32(f, cfb_sector_offset(l.mini_fat_sector), 0); },
                    "loops back"},
        hostile_cfb{"directory_siblings_loop",
                    [](std::string& f, const cfb_layout& l) { put_u32(f, cfb_entry_offset(l, 2) + 72, 1); }, "directory loops"},
        hostile_cfb{"directory_names_a_missing_entry",
                    [](std::string& f, const cfb_layout& l) { put_u32(f, cfb_entry_offset(l, 0) + 76, 999); }, "does not exist"},
        hostile_cfb{"directory_without_root",
                    [](std::string& f, const cfb_layout& l) { f[cfb_entry_offset(l, 0) + 66] = 2; }, "no root entry"},
        hostile_cfb{"more_table_sectors_than_the_file_has",
                    [](std::string& f, const cfb_layout&) { put_u32(f, 44, 1000000); }, "more allocation table sectors"},
        hostile_cfb{"table_sector_out_of_range", [](std::string& f, const cfb_layout&) { put_u32(f, 76, 4000000); }, "out of range"},
        hostile_cfb{"difat_chain_loops",
                    [](std::string& f, const cfb_layout& l) {
                        // More table sectors than the header lists: the rest
                        // are found through DIFAT sectors, the first of which
                        // names itself as the next. The file is padded so
                        // that the count itself is plausible.
                        const std::uint32_t d = l.first_sector.at("Huge");
                        // The header lists 109 table sectors and a DIFAT sector lists 127 more,
                        // its last number (byte 508) naming the next one. The stated 109 + 254 =
                        // 363 needs two DIFAT sectors, so the reader has to follow that link. 400
                        // added sectors keep 363 below the number the file holds.
                        f.resize(f.size() + 400 * 512, '\0');
                        put_u32(f, 44, 109 + 2 * 127);
                        put_u32(f, 68, d);
                        put_u32(f, cfb_sector_offset(d) + 4 * 127, d);
                    },
                    "DIFAT chain loops"},
        hostile_cfb{"stream_cut_off_by_the_end_of_the_file",
                    [](std::string& f, const cfb_layout&) { f.resize(f.size() - 500); },
                    "past the end of the file"}),
    [](const ::testing::TestParamInfo<hostile_cfb>& info) { return std::string(info.param.name); });

TEST(CompoundFile, StreamPastThePartLimitIsALimitError) {
    cfb_layout l;
    std::string file = compound_file_bytes({{"Large", large_stream}}, &l);
    // The size now claims almost 4 GiB in a file of a few kilobytes. It must be reported as a
    // limit, not as a stream larger than the file, which is the answer to 100 MiB above. The file
    // still opens; only the read fails.
    put_u32(file, cfb_entry_offset(l, l.entry.at("Large")) + 120, 0xFFFFFFF0u);
    compound_file cf(file);
    EXPECT_THROW(cf.read_stream("Large"), docx::limit_error);
}
