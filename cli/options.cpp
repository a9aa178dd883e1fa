/*
 * Turns the argument list into settings, or into an exit status when there is nothing to convert.
 * CLI11 fills the settings and a few local strings and flags; then wildcards are expanded, the
 * local values become enums, and options that don't fit together are refused. That last check has
 * to follow the expansion, because it depends on the final number of inputs. The caller must look
 * at exit_code before it uses the settings.
 */
#include "options.h"

#include "platform.h"
#include "wildcards.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>
#include <thread>
#include <utility>

#ifndef DOCX2HTML_VERSION
// Stands in when the build defines no version; it shows in --version and in the generator of a
// standalone page.
#define DOCX2HTML_VERSION "unknown"
#endif

namespace cli {

namespace {

// Printed at the end of --help. The naming, refusals and exit statuses promised here are carried
// out by output_name, make_plan and run_batch, so a change there needs one here too.
const char* const footer = R"(Output:
  One FILE and neither -o nor -d: the HTML goes to standard output.
  Otherwise each FILE is written as its file name with every "." made "_",
  plus ".html" (report.docx -> report_docx.html, a.b.docx -> a_b_docx.html):
  into DIR with -d, else beside the document. Standard input ("-") is named
  as if it were stdin.docx: stdin_docx.html, in DIR or the current folder.
  Files are replaced atomically, keeping their permissions, are UTF-8
  without a BOM and keep the converter's LF line ends on every system. An
  input is never overwritten, and two inputs that would write the same file
  are refused before anything is converted. Inputs past the converter's
  package limit are refused without being read whole.

Images:
  embed (default) puts each image in the page as a data: URI. files writes
  them into a folder beside the page, named after it (report_docx.html ->
  report_docx_files/image1.png), made only when there are images; it needs
  an output file, so it is refused when the HTML goes to standard output.
  The folder is replaced whole, together with its page or not at all; one
  that is a symbolic link is refused.

Messages:
  Errors always go to stderr as "docx2html: FILE: what: detail". With more
  than one FILE a summary line follows, and a progress bar is drawn while
  stderr is a terminal. -v adds what each document lost or approximated
  (and the summary for a single FILE); -q keeps only the errors. Control
  characters and invalid UTF-8 from names and documents are shown escaped.

Exit status: 0 all converted, 1 some failed, 2 usage error.
)";

}  // namespace

int usage_error(const std::string& message) {
    write_stderr_line("docx2html: " + message);
    write_stderr_line("Try 'docx2html --help' for more information.");
    return 2;
}

int refuse(const std::string& message) {
    write_stderr_line("docx2html: " + message);
    return 2;
}

namespace {

// What is wrong with the options taken together; empty when nothing is.
std::string combination_fault(const settings& s, bool output_given, bool directory_given) {
    // The flag tells an empty name, as in -o "", from no -o at all; s.output is empty in both
    // cases.
    if (output_given && s.output.empty()) return "-o needs a file name";
    if (directory_given && s.directory.empty()) return "-d needs a folder name";
    // Counts files after expansion: -o with a pattern that matches three documents is refused,
    // with one match it is accepted.
    if (!s.output.empty() && s.inputs.size() > 1) return "-o takes one FILE; use -d DIR for several";
    if (std::count(s.inputs.begin(), s.inputs.end(), "-") > 1) return "standard input (-) can be read only once";
    // Must agree with the rule make_plan uses for to_stdout; otherwise image files could be
    // accepted for a page that has no folder to stand beside.
    bool to_stdout = s.output == "-" || (s.output.empty() && s.directory.empty() && s.inputs.size() == 1);
    if (s.images == image_mode::files && to_stdout) return "--images=files needs an output file (-o FILE or -d DIR)";
    return {};
}

}  // namespace

parsed parse_arguments(const std::vector<std::string>& args) {
    parsed p;
    settings& s = p.s;
    // hardware_concurrency may return 0 when the number is unknown; the default stays at least 1.
    unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    s.jobs = hardware;

    CLI::App app("Converts Word documents (.docx, .docm, .dotx, .dotm, and Word 97-2003 .doc, .dot) to HTML.", "docx2html");
    app.footer(footer);
    app.get_formatter()->column_width(30);
    app.set_version_flag("--version", std::string("docx2html ") + DOCX2HTML_VERSION);

    app.add_option("FILE", s.inputs, "documents to convert; - reads standard input")
        ->required()
        ->type_name("");
    auto* out = app.add_option("-o,--output", s.output, "write the HTML to this file (one FILE only; - is stdout)")
                    ->type_name("FILE");
    auto* dir = app.add_option("-d,--directory", s.directory, "write NAME_docx.html files into DIR (made if missing)")
                    ->type_name("DIR");
    // CLI11 itself rejects the pair, so combination_fault has no test for it.
    out->excludes(dir);

    app.add_flag("--standalone", s.convert.standalone, "a whole HTML5 page with a small style sheet, not a fragment");

    // Parsed as text and mapped to an enum after parsing. The initial value is what holds when the
    // option isn't given; the same goes for changes and math below.
    std::string images = "embed";
    app.add_option("--images", images, "embed as data: URIs, or write image files beside the page")
        ->type_name("embed|files")
        ->check(CLI::IsMember({"embed", "files"}).description(""));
    app.add_flag("--keep-empty-paragraphs", s.convert.keep_empty_paragraphs, "keep paragraphs that show nothing");
    app.add_flag("--comments", s.convert.comments, "show comments as notes at the end");
    std::string changes = "accept";
    app.add_option("--track-changes", changes, "tracked changes: accept (default), reject, or show both marked")
        ->type_name("accept|reject|show")
        ->check(CLI::IsMember({"accept", "reject", "show"}).description(""));
    std::string math = "mathml";
    app.add_option("--math", math, "equations as MathML (default), or as TeX for MathJax or KaTeX")
        ->type_name("mathml|tex")
        ->check(CLI::IsMember({"mathml", "tex"}).description(""));

    app.add_flag("--structure-only", s.convert.structure_only,
                 "markup only, no style attributes (for editors with their own look)");

    // Typed values of 0 or above 1024 are refused. run_batch lowers the number further when there
    // are fewer documents.
    app.add_option("-j,--jobs", s.jobs, "documents converted at once (default: " + std::to_string(hardware) + ")")
        ->type_name("N")
        ->check(CLI::Range(1u, 1024u).description(""));
    bool verbose = false, quiet = false;
    auto* v = app.add_flag("-v,--verbose", verbose, "also print each document's messages");
    auto* q = app.add_flag("-q,--quiet", quiet, "print errors only: no summary, no progress bar");
    v->excludes(q);

    // These pointers borrow from args, which outlives the parse. CLI11 takes the first entry as
    // the program name, not as a FILE.
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::Success& e) {
        // Help and version arrive as exceptions. CLI::Success derives from CLI::ParseError, so
        // this handler must stand first, or asking for help would be reported as a usage error.
        p.exit_code = app.exit(e);
        return p;
    } catch (const CLI::ParseError& e) {
        // app.exit would return CLI11's own error code; usage_error keeps the documented status 2.
        p.exit_code = usage_error(e.what());
        return p;
    }

    // Before the counts below: "*.docx" matching one file writes to
    // standard output, as naming that file would.
    expansion found = expand_file_arguments(s.inputs);
    s.inputs = std::move(found.files);
    // These are not usage errors: make_plan turns each into a failed job, so the other inputs are
    // still converted.
    s.unmatched = std::move(found.unmatched);

    if (s.convert.standalone) s.convert.generator = std::string("docx2html ") + DOCX2HTML_VERSION;
    s.images = images == "files" ? image_mode::files : image_mode::embed;
    // at() can't throw here, because IsMember lets only these three words through and the default
    // is one of them. A new mode has to be added in both places.
    static const std::map<std::string, docx::track_changes> change_modes = {
        {"accept", docx::track_changes::accept},
        {"reject", docx::track_changes::reject},
        {"show", docx::track_changes::show},
    };
    s.convert.changes = change_modes.at(changes);
    s.convert.math = math == "tex" ? docx::math_output::tex : docx::math_output::mathml;
    // The order of the two tests doesn't matter, as -v and -q exclude each other.
    s.level = quiet ? verbosity::quiet : verbose ? verbosity::verbose : verbosity::normal;

    const std::string fault = combination_fault(s, out->count() > 0, dir->count() > 0);
    if (!fault.empty()) p.exit_code = usage_error(fault);
    return p;
}

}  // namespace cli
