// The file information block at the start of the WordDocument stream: what
// kind of file this is, and where everything else lies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace docx::doc {

// Offsets and sizes in the table stream, by their position in the list of
// pairs every Word 97 and later file has.
enum class fc_lcb : int {
    stshf = 1,
    plcffnd_ref = 2,
    plcffnd_txt = 3,
    plcfand_ref = 4,
    plcfand_txt = 5,
    plcf_hdd = 11,
    plcf_bte_chpx = 12,
    plcf_bte_papx = 13,
    sttbf_ffn = 15,
    plcf_fld_mom = 16,
    clx = 33,
    plcspa_mom = 40,
    plcfend_ref = 46,
    plcfend_txt = 47,
    dgg_info = 50,
    plf_lst = 73,
    plf_lfo = 74,
};

struct fib {
    std::uint16_t nfib = 0;
    bool encrypted = false;
    bool obfuscated = false;
    bool complex = false;  // fast-saved
    std::string table_stream;  // "0Table" or "1Table"
    // Characters of each part of the text, in the order they follow one another.
    std::uint32_t ccp_text = 0, ccp_ftn = 0, ccp_hdd = 0, ccp_atn = 0, ccp_edn = 0, ccp_txbx = 0, ccp_hdr_txbx = 0;
    std::uint32_t pair_count = 0;  // fc/lcb pairs present
    std::string_view pairs;        // the pairs themselves, 8 bytes each

    // The pair at `which`; {0, 0} when the file has fewer pairs.
    std::uint32_t fc(fc_lcb which) const;
    std::uint32_t lcb(fc_lcb which) const;
};

// Reads the FIB of `word_document`, which must outlive it. Throws doc_error
// for a stream that is not a Word document or is cut short; the version and
// encryption are for the caller to judge.
fib read_fib(std::string_view word_document);

}  // namespace docx::doc
