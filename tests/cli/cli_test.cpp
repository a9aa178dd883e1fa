// Runs the built docx2html in a scratch folder and checks what it writes.
#include "docx_builder.h"
#include "docx/convert.h"
#include "output.h"
#include "text.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. run() passes it to posix_spawn, so the child gets
// the test's own environment.
extern char** environ;

namespace fs = std::filesystem;
using docx_test::docx_builder;

namespace {

// The bytes contain zeros, so the length is given. Built from the pointer alone, the string would
// end after the first eight bytes.
const std::string png_bytes(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x00\x00"
    "\x00\x00\x3a\x7e\x9b\x55\x00\x00\x00\x0a\x49\x44\x41\x54\x78\x9c\x63\x60\x00\x00\x00\x02\x00\x01\x48\xaf\xa4"
    "\x71\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    67);

// The text goes into the XML as it stands, so it must not hold a bare & or <. The tests later look
// for it in the output as <p>text</p>.
std::string text_doc(const std::string& text) {
    return docx_builder().body("<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>").build();
}

// The blip's r:embed, the relationship id and the part name must agree, or the picture can't be
// found. A long text makes the page bigger while the image stays at 67 bytes, which the
// page-and-images test relies on.
std::string image_doc(const std::string& text = "picture:") {
    return docx_builder()
        .body("<w:p><w:r><w:t>" + text + "</w:t></w:r><w:r><w:drawing><wp:inline>"
              "<wp:extent cx=\"952500\" cy=\"952500\"/><wp:docPr id=\"1\" name=\"Picture 1\" descr=\"a dot\"/>"
              "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
              "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"image1.png\"/><pic:cNvPicPr/></pic:nvPicPr>"
              "<pic:blipFill><a:blip r:embed=\"rIdImg\"/></pic:blipFill><pic:spPr/></pic:pic>"
              "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>")
        .part("word/media/image1.png", png_bytes)
        .relationship("rIdImg", "image", "media/image1.png")
        .build();
}

// A document whose core properties carry a title that needs escaping.
std::string titled_doc() {
    return docx_builder()
        .body("<w:p><w:r><w:t>body text</w:t></w:r></w:p>")
        .part("_rels/.rels",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
              "<Relationship Id=\"rId1\" "
              "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
              "Target=\"word/document.xml\"/>"
              "<Relationship Id=\"rId2\" "
              "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
              "Target=\"docProps/core.xml\"/></Relationships>")
        .part("docProps/core.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
              "<cp:coreProperties "
              "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
              "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
              "<dc:title>Q&amp;A &lt;draft&gt; \"one\"</dc:title></cp:coreProperties>")
        .build();
}

// The converter reports the SmartArt diagram it leaves out (its data part is missing): a document with a message.
std::string doc_with_message() {
    // The four rId names are given no relationship here, so the diagram's data can't be reached
    // while the run with "kept" still converts.
    return docx_builder()
        .body("<w:p><w:r><w:t>kept</w:t></w:r><w:r><w:drawing><wp:inline>"
              "<wp:extent cx=\"952500\" cy=\"952500\"/><wp:docPr id=\"1\" name=\"Diagram 1\"/>"
              "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\">"
              "<dgm:relIds xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\" "
              "r:dm=\"rIdDm\" r:lo=\"rIdLo\" r:qs=\"rIdQs\" r:cs=\"rIdCs\"/>"
              "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>")
        .build();
}

// The invocation table writes this for a document whose marker is empty.
const std::string not_a_docx = "this is plain text, not a zip package\n";

// A file that can't be opened reads as an empty string, not as an error. A test that must tell a
// missing file from an empty one therefore compares tree() too.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& p, const std::string& bytes) {
    // A bare file name has an empty parent path, which is not a folder that could be created,
    // hence the check.
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the caller can start a run that reads the file. An existing file is truncated.
    std::ofstream(p, std::ios::binary) << bytes;
}

// Counts matches that don't overlap, since the search resumes after the whole needle: "aa" in
// "aaaa" gives 2. The needle must not be empty, or the position would never advance.
std::size_t count_of(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
    return n;
}

struct run_result {
    // Stays -1 when the program could not be started. Otherwise it is the exit code, or 128 plus
    // the signal number.
    int status = -1;
    std::string out, err;
};

// Address space for each run: a program that reads without bound fails here
// instead of taking the machine's memory. Sanitizers reserve far more, so
// they run without the cap.
#if defined(__SANITIZE_ADDRESS__)
const char* const memory_cap = "";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The check for __has_feature is nested because a compiler without it could not parse the call in
// the same #if line.
const char* const memory_cap = "";
#else
// The shell's ulimit -v counts in KiB, so 2097152 is 2 GiB. The closing "; " lets run() put
// further commands straight after it.
const char* const memory_cap = "ulimit -v 2097152; ";
#endif
#else
// Taken when the compiler defines neither __SANITIZE_ADDRESS__ nor __has_feature. The value must
// match the one above.
const char* const memory_cap = "ulimit -v 2097152; ";
#endif

// Rarely needed settings for run(), kept together so that most calls can leave them out.
struct spawn_extras {
    // Opened before the child changes folder, so a relative path would be looked up from the
    // test's own folder. Pass an absolute one. Only the pointer is held, so the text must outlive
    // the call to run().
    const char* stdin_path = nullptr;  // instead of `input`
    // Placed directly in front of the exec, so it has to end with a separator such as "; ". Limits
    // and ignored signals set here carry over to docx2html.
    std::string shell;                 // sh commands run before docx2html, e.g. other ulimits
};

// Gives each test a fresh folder and the means to fill it, run the program in it and list the
// result. The captured streams lie in root_, outside work_, so tree() shows only documents,
// outputs and whatever the program left behind.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the template has to be a string that can
        // be modified.
        std::string templ = (fs::temp_directory_path() / "docx2html-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        root_ = templ;
        work_ = root_ / "work";
        fs::create_directories(work_);
    }
    void TearDown() override {
        // The error_code overload does not throw when something can't be removed, so cleaning up
        // won't turn a passing test into a failing one.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // On POSIX the bytes of the name are kept as they are, so names that are not UTF-8 work as
    // well. An absolute argument replaces work_ altogether: at("/dev/zero") is /dev/zero.
    fs::path at(const std::string& rel) const { return work_ / fs::u8path(rel); }
    void put(const std::string& rel, const std::string& bytes) { write_file(at(rel), bytes); }
    std::string get(const std::string& rel) const { return read_file(at(rel)); }

    // Runs docx2html in the work folder; stdin from `input` (empty: /dev/null);
    // stderr to `stderr_fd` when given, else captured.
    run_result run(const std::vector<std::string>& args, const std::optional<std::string>& input = std::nullopt,
                   int stderr_fd = -1, const spawn_extras& extras = {}) {
        // These three sit beside the work folder, not in it, so that they don't show up in tree().
        fs::path in = root_ / "stdin", out = root_ / "stdout", err = root_ / "stderr";
        // Without input this leaves an empty regular file, and the program meets end of file at
        // once.
        write_file(in, input.value_or(""));
        if (extras.stdin_path) in = extras.stdin_path;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The file actions are carried out in the order they are added. Standard input and output
        // are opened first, while the child is still in the test's folder.
        posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
        // O_TRUNC matters because a test may call run() several times and the same file is used
        // again.
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (stderr_fd >= 0) posix_spawn_file_actions_adddup2(&fa, stderr_fd, 2);
        else posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Comes after the opens, so a relative stdin path is not looked up in the work folder.
        // From here on the arguments are resolved against the work folder.
        posix_spawn_file_actions_addchdir_np(&fa, work_.c_str());
        // With sh -c, the first word after the script becomes $0, here the program, and the rest
        // become "$@". The quotes keep names with spaces or newlines whole. The exec replaces the
        // shell, so the limits apply to docx2html itself and the status waited for is its own.
        std::vector<std::string> all = {"/bin/sh", "-c", memory_cap + extras.shell + "exec \"$0\" \"$@\"",
                                        DOCX2HTML_BIN};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // The pointers lead into the strings of `all`, which must not be changed or resized until
        // posix_spawn has returned.
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid;
        run_result r;
        // posix_spawn returns the error number itself instead of setting errno, so rc is compared
        // with 0 and not with -1.
        int rc = posix_spawn(&pid, "/bin/sh", &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        EXPECT_EQ(rc, 0) << "cannot start " << DOCX2HTML_BIN;
        if (rc != 0) return r;
        int status = 0;
        // A signal delivered to the test can interrupt the wait. Retrying keeps the child from
        // being left unreaped and its status unread.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // Death by signal is reported as shells do it: signal 9 gives 137. A crash can therefore
        // not be mistaken for the program's own codes 0, 1 and 2.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = read_file(out);
        // When stderr went to a descriptor, the file may still hold the text of an earlier run in
        // the same test, so it is not read.
        r.err = stderr_fd >= 0 ? "" : read_file(err);
        return r;
    }

    // Runs with stderr on a terminal; what the terminal received.
    std::string run_on_terminal(const std::vector<std::string>& args, run_result& r) {
        // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test
        // process.
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        EXPECT_GE(master, 0);
        EXPECT_EQ(grantpt(master), 0);
        EXPECT_EQ(unlockpt(master), 0);
        int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
        EXPECT_GE(slave, 0);
        // run() waits for the program to end before anything is read from the master side, so the
        // output has to fit in the terminal's buffer. That holds for the few short lines these
        // tests produce.
        r = run(args, std::nullopt, slave);
        // Must come before the read loop. While a slave descriptor is open, a read on the drained
        // master would block instead of ending.
        close(slave);
        std::string tty;
        char buf[4096];
        // With no slave left open, read hands over what is buffered and then returns 0 or fails,
        // which Linux does with EIO. Either one ends the loop.
        for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) tty.append(buf, static_cast<std::size_t>(n));
        close(master);
        return tty;
    }

    // Every file and folder under the work folder, relative, as UTF-8.
    std::set<std::string> tree() const {
        // A sorted set makes comparisons independent of the order in which the folder is listed.
        // The iterator does not follow links to folders, so such a link counts as a single entry.
        std::set<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(work_)) all.insert(e.path().lexically_relative(work_).u8string());
        return all;
    }

    // root_ is the folder that gets deleted in the end; work_, inside it, is where the program
    // runs.
    fs::path root_, work_;
};

// ---------------------------------------------------------------- placement

struct invocation {
    // One row of the table: the files to lay out, the command line, and what must hold afterwards.
    // The fields with defaults come last so that a row can stop early.
    std::string name;
    std::vector<std::pair<std::string, std::string>> docs;  // path -> marker text; "" = not a document
    std::vector<std::string> args;
    // Without a value the program gets an empty standard input.
    std::optional<std::string> stdin_marker;  // a document with this text on standard input
    // In this table 0 means everything was converted, 1 that some input failed while the others
    // were still written, and 2 that the command line was refused and nothing was written.
    int status;
    std::vector<std::pair<std::string, std::string>> outputs;  // path -> marker it must hold
    std::vector<std::string> folders = {};                    // other folders expected to appear
    // Three cases: no value checks nothing, an empty string demands an empty stderr, and other
    // text must occur somewhere in it.
    std::optional<std::string> stderr_has = std::nullopt;     // "" = stderr must be empty
    // Empty means no check.
    std::string stderr_lacks = "";
    // Empty means that standard output must be empty, so a row whose page goes there has to say
    // so.
    std::string stdout_has = "";
};

std::vector<invocation> invocations() {
    // Asked of the library instead of being spelled out, so the rows check that its wording is
    // passed on and still hold when that wording changes.
    const std::string not_zip = docx::describe(docx::error_kind::not_a_zip);
    return {
        {"several dots and a Chinese name with spaces, beside each document",
         {{"a.b.c.docx", "alpha"}, {"sub dir/中文 名字 带空格.docx", "beta"}},
         {"a.b.c.docx", "sub dir/中文 名字 带空格.docx"},
         std::nullopt,
         0,
         {{"a_b_c_docx.html", "alpha"}, {"sub dir/中文 名字 带空格_docx.html", "beta"}},
         {},
         "converted 2, failed 0, messages 0, in "},
        {"-d writes into the folder, making it",
         {{"in/report.docx", "alpha"}, {"in/x.y.docm", "beta"}},
         {"-d", "out dir/deeper", "in/report.docx", "in/x.y.docm"},
         std::nullopt,
         0,
         {{"out dir/deeper/report_docx.html", "alpha"}, {"out dir/deeper/x_y_docm.html", "beta"}}},
        {"-o names the one output; nothing on stderr",
         {{"report.docx", "alpha"}},
         {"-o", "my page.html", "report.docx"},
         std::nullopt,
         0,
         {{"my page.html", "alpha"}},
         {},
         ""},
        {"-o - is standard output",
         {{"report.docx", "alpha"}},
         {"-o", "-", "report.docx"},
         std::nullopt,
         0,
         {},
         {},
         "",
         "",
         "<p>alpha</p>"},
        {"standard input with -d is stdin_docx.html",
         {},
         {"-d", "out", "-"},
         "alpha",
         0,
         {{"out/stdin_docx.html", "alpha"}}},
        {"standard input among several lands in the current folder",
         {{"b/b.docx", "beta"}},
         {"-", "b/b.docx"},
         "alpha",
         0,
         {{"stdin_docx.html", "alpha"}, {"b/b_docx.html", "beta"}}},
        {"two inputs writing the same file are refused",
         {{"a/x.docx", "alpha"}, {"b/x.docx", "beta"}},
         {"-d", "out", "a/x.docx", "b/x.docx"},
         std::nullopt,
         2,
         {},
         {},
         "a/x.docx and b/x.docx would both write"},
        {"the same input twice is refused",
         {{"x.docx", "alpha"}},
         {"x.docx", "./x.docx"},
         std::nullopt,
         2,
         {},
         {},
         "would both write"},
        {"-o onto the input is refused",
         {{"in.docx", "alpha"}},
         {"-o", "in.docx", "in.docx"},
         std::nullopt,
         2,
         {},
         {},
         "would overwrite an input"},
        {"an output that is another input is refused",
         {{"x.docx", "alpha"}, {"x_docx.html", "beta"}},
         {"x.docx", "x_docx.html"},
         std::nullopt,
         2,
         {},
         {},
         "would overwrite an input"},
        {"a bad document among good ones",
         {{"good1.docx", "alpha"}, {"bad.docx", ""}, {"good2.docx", "beta"}},
         {"-j", "2", "-d", "out", "good1.docx", "bad.docx", "good2.docx"},
         std::nullopt,
         1,
         {{"out/good1_docx.html", "alpha"}, {"out/good2_docx.html", "beta"}},
         {},
         "docx2html: bad.docx: " + not_zip + ": "},
        {"the summary counts the failure",
         {{"good1.docx", "alpha"}, {"bad.docx", ""}, {"good2.docx", "beta"}},
         {"-j", "3", "-d", "out", "good1.docx", "bad.docx", "good2.docx"},
         std::nullopt,
         1,
         {{"out/good1_docx.html", "alpha"}, {"out/good2_docx.html", "beta"}},
         {},
         "docx2html: converted 2, failed 1, messages 0, in "},
        {"-q keeps the error and drops the summary",
         {{"good.docx", "alpha"}, {"bad.docx", ""}},
         {"-q", "-d", "out", "good.docx", "bad.docx"},
         std::nullopt,
         1,
         {{"out/good_docx.html", "alpha"}},
         {},
         "docx2html: bad.docx: " + not_zip,
         "converted"},
        {"a missing input fails alone",
         {{"good.docx", "alpha"}},
         {"-d", "out", "good.docx", "missing.docx"},
         std::nullopt,
         1,
         {{"out/good_docx.html", "alpha"}},
         {},
         "docx2html: missing.docx: cannot read: "},
        {"a folder given as input fails alone",
         {{"sub/a.docx", "alpha"}},
         {"-d", "out", "sub", "sub/a.docx"},
         std::nullopt,
         1,
         {{"out/a_docx.html", "alpha"}},
         {},
         "docx2html: sub: is a folder"},
        {"an input inside an images folder, which is replaced whole, is refused",
         {{"a.docx", "alpha"}, {"out/a_docx_files/b.docx", "beta"}},
         {"--images=files", "-d", "out", "a.docx", "out/a_docx_files/b.docx"},
         std::nullopt,
         2,
         {},
         {},
         "a.docx: its images folder out/a_docx_files holds an input"},
        {"-v prints the summary for one document", {{"a.docx", "alpha"}}, {"-v", "-o", "a.html", "a.docx"},
         std::nullopt, 0, {{"a.html", "alpha"}}, {}, "converted 1, failed 0"},
        {"no input", {}, {}, std::nullopt, 2, {}, {}, "FILE is required"},
        {"unknown option", {{"a.docx", "alpha"}}, {"--frobnicate", "a.docx"}, std::nullopt, 2, {}},
        {"-o with several inputs",
         {{"a.docx", "alpha"}, {"b.docx", "beta"}},
         {"-o", "x.html", "a.docx", "b.docx"},
         std::nullopt,
         2,
         {}},
        {"-o and -d together", {{"a.docx", "alpha"}}, {"-o", "x.html", "-d", "out", "a.docx"}, std::nullopt, 2, {}},
        {"standard input twice", {}, {"-", "-"}, "alpha", 2, {}},
        {"image files with the page on standard output",
         {{"a.docx", "alpha"}},
         {"--images=files", "a.docx"},
         std::nullopt,
         2,
         {},
         {},
         "--images=files"},
        {"bad --images value", {{"a.docx", "alpha"}}, {"--images=inline", "-d", "o", "a.docx"}, std::nullopt, 2, {}},
        {"bad --track-changes value", {{"a.docx", "alpha"}}, {"--track-changes=maybe", "a.docx"}, std::nullopt, 2, {}},
        {"bad --math value", {{"a.docx", "alpha"}}, {"--math=latex", "a.docx"}, std::nullopt, 2, {}},
        {"-j 0", {{"a.docx", "alpha"}}, {"-j", "0", "a.docx"}, std::nullopt, 2, {}},
        {"-v with -q", {{"a.docx", "alpha"}}, {"-v", "-q", "a.docx"}, std::nullopt, 2, {}},
        {"--version", {}, {"--version"}, std::nullopt, 0, {}, {}, "", "", "docx2html " DOCX2HTML_VERSION "\n"},
        {"--help", {}, {"--help"}, std::nullopt, 0, {}, {}, "", "", "Usage: docx2html [OPTIONS] FILE..."},
    };
}

// One test walks the whole table, so the fixture's setup runs once and the loop itself has to give
// every row an empty work folder.
TEST_F(CliTest, invocations) {
    for (const invocation& c : invocations()) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work_);
        fs::create_directories(work_);
        // Collects the complete contents the work folder should have, so that a stray file fails
        // the row as surely as a missing one.
        std::set<std::string> expected;
        auto expect_path = [&](const std::string& rel) {
            // tree() lists folders too, so the parents are added as well: "out/a.html" adds itself
            // and then "out", whose parent path is empty and ends the loop. An absolute path would
            // never become empty, so rel must be relative.
            for (fs::path p = fs::u8path(rel); !p.empty(); p = p.parent_path()) expected.insert(p.u8string());
        };
        std::vector<std::pair<std::string, std::string>> inputs;
        for (const auto& [path, marker] : c.docs) {
            std::string bytes = marker.empty() ? not_a_docx : text_doc(marker);
            put(path, bytes);
            // The bytes are kept to check after the run that the input was left as it was.
            inputs.push_back({path, bytes});
            expect_path(path);
        }
        for (const auto& [path, marker] : c.outputs) expect_path(path);
        for (const std::string& f : c.folders) expect_path(f);

        std::optional<std::string> input;
        // Assigned only when the row has a marker, so that run() can tell a document on standard
        // input from none.
        if (c.stdin_marker) input = text_doc(*c.stdin_marker);
        run_result r = run(c.args, input);

        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 2) {
            // rfind with position 0 can match only at the start, so a result of 0 means "begins
            // with". The same idiom is used throughout this file.
            EXPECT_EQ(r.err.rfind("docx2html: ", 0), 0u) << r.err;
        }
        // An output that was not written reads as an empty string and fails here too.
        for (const auto& [path, marker] : c.outputs)
            EXPECT_NE(get(path).find("<p>" + marker + "</p>"), std::string::npos) << path;
        // Nothing else written, no temporary files left, inputs untouched.
        EXPECT_EQ(tree(), expected);
        for (const auto& [path, bytes] : inputs) EXPECT_EQ(get(path), bytes) << path;
        if (c.stderr_has) {
            if (c.stderr_has->empty()) EXPECT_EQ(r.err, "");
            else EXPECT_NE(r.err.find(*c.stderr_has), std::string::npos) << r.err;
        }
        // The guard is needed because an empty string is found at position 0 in any text, which
        // would fail the check for rows that don't use this field.
        if (!c.stderr_lacks.empty()) {
            EXPECT_EQ(r.err.find(c.stderr_lacks), std::string::npos) << r.err;
        }
        // An empty expectation is treated as "nothing was printed"; searching for it would succeed
        // on any output.
        if (!c.stdout_has.empty()) EXPECT_NE(r.out.find(c.stdout_has), std::string::npos) << r.out;
        else EXPECT_EQ(r.out, "");
    }
}

// ---------------------------------------------------------------- content

TEST_F(CliTest, standard_output_holds_exactly_the_converters_html) {
    // A table and text outside ASCII make this more than one plain paragraph, and the spaces and
    // the ampersand must come through unchanged.
    const std::string doc = docx_builder()
                                .body("<w:p><w:r><w:t>one</w:t></w:r></w:p>"
                                      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
                                      "<w:p><w:r><w:t xml:space=\"preserve\">中文 &amp; more</w:t></w:r></w:p>")
                                .build();
    // The library is called directly in the test process. The comparison is then about how the
    // program carries the bytes, not about the quality of the conversion.
    const std::string expected = docx::convert(doc).html;
    // Without this, a conversion that gave nothing would match an empty output and prove nothing.
    ASSERT_NE(expected.find("cell"), std::string::npos);
    put("doc.docx", doc);

    // The same document once by name and once through standard input. A single input without -o or
    // -d puts its page on standard output.
    for (const auto& [args, input] : std::vector<std::pair<std::vector<std::string>, std::optional<std::string>>>{
             {{"doc.docx"}, std::nullopt}, {{"-"}, doc}}) {
        run_result r = run(args, input);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, expected);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(CliTest, messages_only_with_verbose) {
    const std::string doc = doc_with_message();
    const docx::result lib = docx::convert(doc);
    // The rest of the test compares against these messages, so there must be at least one.
    ASSERT_FALSE(lib.messages.empty());
    put("m.docx", doc);

    run_result plain = run({"m.docx"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, lib.html);
    EXPECT_EQ(plain.err, "");

    run_result verbose = run({"-v", "m.docx"});
    EXPECT_EQ(verbose.status, 0);
    EXPECT_EQ(verbose.out, lib.html);
    std::string lines;
    // Builds the exact text expected: one line for each message, in the library's order, with the
    // program and input names in front.
    for (const std::string& m : lib.messages) lines += "docx2html: m.docx: " + m + "\n";
    // The messages have to come first, ahead of the summary line that -v also prints.
    EXPECT_EQ(verbose.err.rfind(lines, 0), 0u) << verbose.err;
    EXPECT_NE(verbose.err.find("messages " + std::to_string(lib.messages.size()) + ", in "), std::string::npos);

    // With two inputs and no -v the summary is printed but the messages are not. They are still
    // counted: the same document twice gives twice the library's number.
    put("n.docx", doc);
    run_result batch = run({"-d", "out", "m.docx", "n.docx"});
    EXPECT_EQ(batch.status, 0);
    EXPECT_EQ(batch.err.find("m.docx: "), std::string::npos) << batch.err;
    EXPECT_NE(batch.err.find("converted 2, failed 0, messages " + std::to_string(2 * lib.messages.size())),
              std::string::npos)
        << batch.err;
}

TEST_F(CliTest, standalone_page) {
    put("titled.docx", titled_doc());
    // This document gets no title property, so the page falls back on the file name, whose & and <
    // need escaping in the title.
    put("R&D <draft>.docx", text_doc("plain"));
    run_result r = run({"--standalone", "-d", "out", "titled.docx", "R&D <draft>.docx"});
    ASSERT_EQ(r.status, 0) << r.err;

    struct page_case {
        // The output to read, the input whose conversion it must contain, and the title already
        // escaped for HTML.
        std::string file, fragment_of, title;
    };
    for (const page_case& c : {page_case{"out/titled_docx.html", "titled.docx", "Q&amp;A &lt;draft&gt; &quot;one&quot;"},
                               page_case{"out/R&D <draft>_docx.html", "R&D <draft>.docx", "R&amp;D &lt;draft&gt;.docx"}}) {
        SCOPED_TRACE(c.file);
        const std::string page = get(c.file);
        const std::string fragment = docx::convert(get(c.fragment_of)).html;
        EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html", 0), 0u);  // also: no BOM
        // The 8 is the length of "</html>" and its newline, so nothing may follow them.
        EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
        // Exactly one of each shows that the fragment was not itself a full page wrapped a second
        // time. "<html" is left open so that attributes are allowed.
        for (const char* tag : {"<html", "<head>", "</head>", "<body>", "</body>", "<title>", "<style>"})
            EXPECT_EQ(count_of(page, tag), 1u) << tag;
        // The checks below compare positions with this one. A piece that is missing gives npos,
        // the largest value, and so fails the "less than" as well.
        std::size_t head_end = page.find("</head>");
        EXPECT_LT(page.find("<meta charset=\"utf-8\">"), head_end);
        EXPECT_LT(page.find("<meta name=\"viewport\""), head_end);
        EXPECT_LT(page.find("<title>" + c.title + "</title>"), head_end);
        std::size_t body = page.find("<body>\n");
        ASSERT_NE(body, std::string::npos);
        // The 7 skips "<body>" and its newline. The fragment must follow directly and byte for
        // byte.
        EXPECT_EQ(page.substr(body + 7, fragment.size()), fragment);
        EXPECT_EQ(page.find("\r"), std::string::npos);
    }
}

TEST_F(CliTest, images_as_files_or_embedded) {
    // The name holds a space and a character outside ASCII, so that the link in the page and the
    // folder on disk have to be written differently.
    put("my pic 图.docx", image_doc());
    put("plain.docx", text_doc("alpha"));

    run_result r = run({"--images=files", "-d", "out", "my pic 图.docx", "plain.docx"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string html = get("out/my pic 图_docx.html");
    // In the link the name is percent-encoded byte by byte: the space becomes %20 and the Chinese
    // character its three UTF-8 bytes, %E5%9B%BE. The folder on disk keeps the plain name, as the
    // next check shows.
    EXPECT_NE(html.find("src=\"my%20pic%20%E5%9B%BE_docx_files/image1.png\""), std::string::npos) << html;
    EXPECT_EQ(get("out/my pic 图_docx_files/image1.png"), png_bytes);
    // The page without images gets no folder.
    EXPECT_FALSE(fs::exists(at("out/plain_docx_files")));
    // The full listing also rules out temporary files and a folder for the page without pictures.
    EXPECT_EQ(tree(), (std::set<std::string>{"my pic 图.docx", "plain.docx", "out", "out/my pic 图_docx.html",
                                             "out/my pic 图_docx_files", "out/my pic 图_docx_files/image1.png",
                                             "out/plain_docx.html"}));

    // -o names the folder after the page.
    r = run({"--images=files", "-o", "page.html", "my pic 图.docx"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The folder's name is the page's name with .html taken off and _files added, so page.html
    // goes with page_files.
    EXPECT_NE(get("page.html").find("src=\"page_files/image1.png\""), std::string::npos);
    EXPECT_EQ(get("page_files/image1.png"), png_bytes);

    r = run({"my pic 图.docx"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Without --images the picture travels inside the page as a data URI.
    EXPECT_NE(r.out.find("src=\"data:image/png;base64,"), std::string::npos);
}

TEST_F(CliTest, conversion_options_reach_the_converter) {
    // One kept, one inserted and one deleted run, so that each way of treating tracked changes
    // leaves a different set of words.
    put("changes.docx", docx_builder()
                            .body("<w:p><w:r><w:t xml:space=\"preserve\">kept </w:t></w:r>"
                                  "<w:ins w:id=\"1\" w:author=\"a\"><w:r><w:t>added</w:t></w:r></w:ins>"
                                  "<w:del w:id=\"2\" w:author=\"a\"><w:r><w:delText>removed</w:delText></w:r></w:del>"
                                  "</w:p>")
                            .build());
    // Three paragraphs, of which only the middle one has text; the counts at the end of the test
    // depend on this.
    put("empty.docx", docx_builder().body("<w:p/><w:p><w:r><w:t>text</w:t></w:r></w:p><w:p/>").build());
    put("math.docx", docx_builder()
                         .body("<w:p><m:oMath><m:sSup><m:e><m:r><m:t>x</m:t></m:r></m:e>"
                               "<m:sup><m:r><m:t>2</m:t></m:r></m:sup></m:sSup></m:oMath></w:p>")
                         .build());
    // Has formatting on the paragraph and on the run, so that --structure-only has both to drop.
    put("styled.docx", docx_builder()
                           .body("<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:color w:val=\"FF0000\"/>"
                                 "</w:rPr><w:t>red</w:t></w:r></w:p>")
                           .build());

    struct option_case {
        std::vector<std::string> args;
        // Pieces of text that must and must not occur in the output. Absent pieces catch an option
        // that adds the new form without dropping the other.
        std::vector<std::string> present, absent;
    };
    // Rows without an option pin the defaults: track changes behaves like accept, and math like
    // mathml. The row with "--track-changes" and "show" as separate words covers the form without
    // an equals sign.
    const std::vector<option_case> cases = {
        {{"changes.docx"}, {"kept", "added"}, {"removed"}},
        {{"--track-changes=accept", "changes.docx"}, {"kept", "added"}, {"removed"}},
        {{"--track-changes=reject", "changes.docx"}, {"kept", "removed"}, {"added"}},
        {{"--track-changes", "show", "changes.docx"}, {"kept", "<ins>added</ins>", "<del>removed</del>"}, {}},
        {{"empty.docx"}, {"<p>text</p>"}, {"<p></p>"}},
        {{"math.docx"}, {"<msup><mi>x</mi><mn>2</mn></msup>"}, {"\\("}},
        {{"--math=mathml", "math.docx"}, {"<msup><mi>x</mi><mn>2</mn></msup>"}, {"\\("}},
        {{"--math=tex", "math.docx"}, {"<p>\\(x^{2}\\)</p>"}, {"<math"}},
        {{"styled.docx"}, {"<p style=\"text-align:center\"><span style=\"color:#FF0000\">red</span></p>"}, {}},
        {{"--structure-only", "styled.docx"}, {"<p>red</p>"}, {"style="}},
        {{"--structure-only", "--standalone", "styled.docx"}, {"<p>red</p>", "</head>"}, {"style=", "<style"}},
    };
    for (const option_case& c : cases) {
        SCOPED_TRACE(c.args.front());
        run_result r = run(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string& s : c.present) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
        for (const std::string& s : c.absent) EXPECT_EQ(r.out.find(s), std::string::npos) << s << "\n" << r.out;
    }

    // Kept empty paragraphs: more paragraphs than without the option.
    run_result without = run({"empty.docx"});
    run_result with = run({"--keep-empty-paragraphs", "empty.docx"});
    ASSERT_EQ(with.status, 0);
    // "<p" without the closing bracket also counts paragraphs that carry attributes. Of the three
    // paragraphs, one is left by default and three with the option.
    EXPECT_EQ(count_of(without.out, "<p"), 1u) << without.out;
    EXPECT_EQ(count_of(with.out, "<p"), 3u) << with.out;
}

// ---------------------------------------------------------------- writing

TEST_F(CliTest, existing_output_is_replaced_whole) {
    put("a.docx", text_doc("alpha"));
    // If the new page were written over the old file without cutting it, the remaining x
    // characters would show up in the comparison.
    put("a_docx.html", std::string(100000, 'x'));  // longer than the new page
    put("b.docx", text_doc("beta"));
    // Two inputs are given because a single one would go to standard output and leave a_docx.html
    // alone.
    run_result r = run({"a.docx", "b.docx"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(get("a_docx.html"), docx::convert(get("a.docx")).html);
    EXPECT_EQ(tree(), (std::set<std::string>{"a.docx", "a_docx.html", "b.docx", "b_docx.html"}));
}

TEST_F(CliTest, input_behind_a_symbolic_link_is_not_overwritten) {
    const std::string doc = text_doc("alpha");
    put("in.docx", doc);
    // A link's target is resolved from the folder the link is in, so this one names in.docx
    // directly and the one in d needs "../".
    fs::create_symlink("in.docx", at("link.html"));
    fs::create_directories(at("d"));
    // in_docx.html is the name that -d d gives the output for in.docx, so this case runs into the
    // link without the user having named it.
    fs::create_symlink("../in.docx", at("d/in_docx.html"));
    // Both ways of choosing the output must look through the link to the file behind it; comparing
    // the names alone would find no clash.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-o", "link.html", "in.docx"}, std::vector<std::string>{"-d", "d", "in.docx"}}) {
        run_result r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("would overwrite an input"), std::string::npos) << r.err;
        EXPECT_EQ(get("in.docx"), doc);
        // The links must still be links, not files that have taken their place.
        EXPECT_TRUE(fs::is_symlink(at("link.html")));
        EXPECT_TRUE(fs::is_symlink(at("d/in_docx.html")));
    }
}

TEST_F(CliTest, failed_write_leaves_no_temporary_file) {
    put("a.docx", text_doc("alpha"));
    fs::create_directories(at("taken.html"));  // the output name is a folder
    // A file inside makes the folder one that a rename can't replace.
    put("taken.html/keep", "k");
    run_result r = run({"-o", "taken.html", "a.docx"});
    // The command line itself is valid and only the writing fails, so the status is 1 and not 2.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("docx2html: a.docx: cannot write taken.html"), std::string::npos) << r.err;
    EXPECT_EQ(tree(), (std::set<std::string>{"a.docx", "taken.html", "taken.html/keep"}));
}

// ---------------------------------------------------------------- progress

TEST_F(CliTest, progress_bar_only_on_a_terminal) {
    for (const char* name : {"a.docx", "b.docx", "c.docx"}) put(name, text_doc(name));

    run_result to_file = run({"-d", "out", "a.docx", "b.docx", "c.docx"});
    EXPECT_EQ(to_file.status, 0);
    // A carriage return is what a redrawn line would leave in a log, so it must not occur when
    // stderr is a file.
    EXPECT_EQ(to_file.err.find('\r'), std::string::npos) << to_file.err;
    EXPECT_EQ(to_file.err.find("docs/s"), std::string::npos) << to_file.err;

    run_result on_tty;
    // Uses another output folder, so that the second run starts without existing pages, as the
    // first did.
    std::string tty = run_on_terminal({"-d", "out2", "a.docx", "b.docx", "c.docx"}, on_tty);
    EXPECT_EQ(on_tty.status, 0);
    // Shows that the count on the bar reaches the total before it goes away.
    EXPECT_NE(tty.find("3/3"), std::string::npos) << tty;
    EXPECT_NE(tty.find("docs/s"), std::string::npos) << tty;
    EXPECT_NE(tty.find('\r'), std::string::npos) << tty;
    // The summary is printed on the terminal as well, in addition to the bar.
    EXPECT_NE(tty.find("converted 3, failed 0"), std::string::npos) << tty;
}

// ---------------------------------------------------------------- hostile input

TEST_F(CliTest, input_is_read_no_further_than_the_package_limit) {
    const std::uint64_t limit = docx::max_package_size;
    // Sparse: they take no disk, and read as zeros.
    for (const auto& [name, size] : {std::pair<const char*, std::uint64_t>{"huge.docx", limit + 1},
                                     std::pair<const char*, std::uint64_t>{"at_limit.docx", limit}}) {
        write_file(at(name), "");
        // Growing an empty file adds a hole that reads as zeros, so the big sizes cost neither
        // writing time nor disk space.
        fs::resize_file(at(name), size);
    }
    const std::string too_large = docx::describe(docx::error_kind::too_large);
    const std::string not_zip = docx::describe(docx::error_kind::not_a_zip);

    struct read_case {
        std::vector<std::string> args;
        // Null leaves the standard input that run() sets up by itself.
        const char* stdin_path;
        std::string error;  // the whole first line
    };
    // The two files differ by a single byte. At limit + 1 the input is too large, while at the
    // limit it is accepted and then turned down because zeros are not a zip. /dev/zero never ends,
    // so those rows pass only if reading stops by itself.
    const std::vector<read_case> cases = {
        {{"/dev/zero"}, nullptr, "docx2html: /dev/zero: " + too_large},
        {{"-"}, "/dev/zero", "docx2html: (standard input): " + too_large},
        {{"huge.docx"}, nullptr, "docx2html: huge.docx: " + too_large},
        // Exactly the limit is still read whole and handed to the converter.
        {{"-"}, "at_limit.docx", "docx2html: (standard input): " + not_zip},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.args.front() + (c.stdin_path ? std::string(" < ") + c.stdin_path : ""));
        spawn_extras extras;
        // Kept in a variable of its own because extras stores only a pointer, which has to stay
        // valid through the call to run().
        std::string stdin_path = c.stdin_path ? at(c.stdin_path).string() : "";
        // A file from the work folder is given by its full path, since standard input is opened
        // before the child changes to that folder.
        if (c.stdin_path) extras.stdin_path = c.stdin_path[0] == '/' ? c.stdin_path : stdin_path.c_str();
        run_result r = run(c.args, std::nullopt, -1, extras);
        EXPECT_EQ(r.status, 1);
        // Only the start of the first line is fixed, so the program may add details after the
        // library's text.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')).rfind(c.error, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// Text from the terminal-escaping rules, and the page-text rules, side by side.
TEST(Text, control_characters_and_bad_utf8) {
    struct text_case {
        // The same input under both sets of rules: what may be printed on a terminal, and what may
        // stand in a page.
        std::string in, terminal, page;
    };
    // U+FFFD, the replacement character, in UTF-8.
    const std::string fffd = "\xEF\xBF\xBD";
    // For the terminal, control and broken bytes become visible escapes; in the page they become
    // U+FFFD one by one, while tab, newline and carriage return stay. So the cut sequence E4 B8
    // gives two replacements, but C2 9B, a valid U+009B, gives one. Literals such as "\x9B" "31m"
    // are split because a hex escape would otherwise swallow the digits after it.
    const std::vector<text_case> cases = {
        {"plain report.docx", "plain report.docx", "plain report.docx"},
        {"中文 名字.docx", "中文 名字.docx", "中文 名字.docx"},
        {"C:\\Users\\a\\b.docx", "C:\\Users\\a\\b.docx", "C:\\Users\\a\\b.docx"},
        {"a\x1b[2Jb", "a\\x1b[2Jb", "a" + fffd + "[2Jb"},
        {"a\x1b]0;title\x07", "a\\x1b]0;title\\x07", "a" + fffd + "]0;title" + fffd},
        {"line\ndocx2html: fake", "line\\ndocx2html: fake", "line\ndocx2html: fake"},
        {"tab\tcr\r", "tab\\tcr\\r", "tab\tcr\r"},
        {std::string("nul\0x", 5), "nul\\x00x", "nul" + fffd + "x"},
        {"del\x7f", "del\\x7f", "del" + fffd},
        {"c1 \xC2\x9B" "31m \xC2\x85", "c1 \\u009b31m \\u0085", "c1 " + fffd + "31m " + fffd},
        {"\xC2\xA0nbsp", "\xC2\xA0nbsp", "\xC2\xA0nbsp"},  // U+00A0 is past the C1 range
        {"bidi \xE2\x80\xAE" "fdp.exe", "bidi \\u202efdp.exe", "bidi \xE2\x80\xAE" "fdp.exe"},
        {"stray \xFF\xFE", "stray \\xff\\xfe", "stray " + fffd + fffd},
        {"overlong \xC0\xAF", "overlong \\xc0\\xaf", "overlong " + fffd + fffd},
        {"surrogate \xED\xA0\x80", "surrogate \\xed\\xa0\\x80", "surrogate " + fffd + fffd + fffd},
        {"past max \xF4\x90\x80\x80", "past max \\xf4\\x90\\x80\\x80", "past max " + fffd + fffd + fffd + fffd},
        {"cut \xE4\xB8", "cut \\xe4\\xb8", "cut " + fffd + fffd},
        {"astral \xF0\x9F\x98\x80", "astral \xF0\x9F\x98\x80", "astral \xF0\x9F\x98\x80"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.terminal);
        EXPECT_EQ(cli::escape_for_terminal(c.in), c.terminal);
        EXPECT_EQ(cli::page_text(c.in), c.page);
    }
}

// The newline in the target is written as &#10; because an XML parser turns a literal newline in
// an attribute into a space. It would then never reach the message as a newline.
TEST_F(CliTest, document_and_file_name_text_reaches_the_terminal_escaped) {
    // An image whose target holds ESC, BEL, DEL, a C1 CSI, a newline starting
    // a fake line and a byte that is not UTF-8; the part is missing, so -v
    // prints the target.
    const std::string target = "media/\x1b[2J\x1b]0;owned\x07\x7f\xC2\x9B" "31m&#10;docx2html: fake.docx: ok\xFF.png";
    const std::string doc =
        docx_builder()
            .body("<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"9525\" cy=\"9525\"/><wp:docPr id=\"1\" name=\"p\"/>"
                  "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                  "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr>"
                  "<pic:blipFill><a:blip r:embed=\"rIdImg\"/></pic:blipFill><pic:spPr/></pic:pic>"
                  "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>")
            .relationship("rIdImg", "image", target)
            .build();
    // The newline in the name would start a line of its own if it were printed as it is.
    const std::string evil_name = "a\x1b[31m\nb.docx";
    put(evil_name, doc);
    // Text from outside reaches stderr in two ways here: the message about the image, shown
    // because of -v, and the error for a file that does not exist. The latter also makes the
    // status 1.
    run_result r = run({"-v", "-d", "out", evil_name, "gone\x1b]0;x\x07.docx"});
    EXPECT_EQ(r.status, 1);

    // Every line is the program's own; nothing reaches the terminal raw.
    std::vector<std::string> lines;
    // Cuts stderr into lines. `end` is set in the body before the loop's step uses it, and the
    // assertion demands that the last line ends with a newline too.
    for (std::size_t at = 0, end; at < r.err.size(); at = end + 1) {
        end = r.err.find('\n', at);
        ASSERT_NE(end, std::string::npos) << r.err;
        lines.push_back(r.err.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), 3u) << r.err;  // the image, the missing file, the summary
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        EXPECT_EQ(line.rfind("docx2html: ", 0), 0u);
        // The unsigned type matters: as a signed char, the bytes of ordinary UTF-8 text would be
        // negative and fail the test. Bytes from 0x80 up are let through here, so the next two
        // checks look for the C1 character and the stray byte.
        for (unsigned char c : line) EXPECT_TRUE(c >= 0x20 && c != 0x7F) << int(c);
        EXPECT_EQ(line.find("\xC2\x9B"), std::string::npos);
        EXPECT_EQ(line.find('\xFF'), std::string::npos);
    }
    EXPECT_NE(r.err.find("docx2html: a\\x1b[31m\\nb.docx: "), std::string::npos) << r.err;
    // The doubled backslashes stand for one printed backslash each. The faked line start appears
    // in the middle of a real line, after a visible \n.
    EXPECT_NE(r.err.find("\\x1b[2J\\x1b]0;owned\\x07\\x7f\\u009b31m\\ndocx2html: fake.docx: ok\\xff.png"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("docx2html: gone\\x1b]0;x\\x07.docx: cannot read: "), std::string::npos) << r.err;
}

TEST_F(CliTest, progress_bar_shows_a_file_name_escaped) {
    // First, and one job at a time, so the bar surely draws its name.
    const std::string evil = "b\x1b]0;owned\x07\x1b[2J.docx";
    put(evil, text_doc("beta"));
    put("a.docx", text_doc("alpha"));
    run_result r;
    // With one job the files are taken one at a time, and the awkward name comes first in the
    // list.
    std::string tty = run_on_terminal({"-j", "1", "-d", "out", evil, "a.docx"}, r);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(tty.find("docs/s"), std::string::npos) << tty;
    EXPECT_NE(tty.find("b\\x1b]0;owned\\x07\\x1b[2J.docx"), std::string::npos) << tty;
    // Not a single ESC or BEL may arrive, which also means that the bar must be drawn without
    // escape sequences of its own.
    EXPECT_EQ(tty.find_first_of("\x1b\x07"), std::string::npos) << tty;
}

TEST_F(CliTest, standalone_title_from_a_file_name_that_is_not_utf8) {
    put("bad\xFF\xFE name.docx", text_doc("alpha"));
    run_result r = run({"--standalone", "-d", "out", "bad\xFF\xFE name.docx"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The output file keeps the raw bytes of the input's name; only the title inside the page has
    // them replaced, one U+FFFD for each bad byte.
    const std::string page = get("out/bad\xFF\xFE name_docx.html");
    EXPECT_NE(page.find("<title>bad\xEF\xBF\xBD\xEF\xBF\xBD name.docx</title>"), std::string::npos) << page;
    // page_text changes broken bytes and unwanted control characters, so a page that comes back
    // the same has none.
    EXPECT_EQ(cli::page_text(page), page);  // well-formed UTF-8 throughout
}

// A page and its images folder: both new, or both as they were.
TEST_F(CliTest, page_and_images_replaced_together_or_not_at_all) {
    // Longer than a 512-byte file size limit, while the image is not.
    const std::string doc = image_doc(std::string(2000, 'w'));
    struct replace_case {
        std::string name;
        std::string page;  // -o
        spawn_extras extras;
        // Makes page.html a folder with a file in it.
        bool page_is_a_folder;  // something the page can't be renamed over
        // Makes page_files a link to another folder, which the program must neither follow nor
        // replace.
        bool images_dir_is_a_link;
        // Whether the run should succeed. When false, everything must be as it was before.
        bool replaced;
        std::string error;
    };
    // In the first row ulimit -f 1 allows files of 512 bytes: the 67-byte image fits and the page,
    // with its 2000 letters, does not. Exceeding the limit raises SIGXFSZ, which would kill the
    // program; an ignored signal stays ignored across exec, so the write fails with an error
    // instead. The captured stderr is a file under the same limit.
    const std::vector<replace_case> cases = {
        {"the new page can't be written (a full disk)", "page.html", {nullptr, "ulimit -f 1; trap '' XFSZ; "},
         false, false, false, "docx2html: in.docx: cannot write page.html: "},
        {"the new page can't take the old one's place", "page.html", {}, true, false, false,
         "docx2html: in.docx: cannot write page.html: "},
        {"the images folder is a symbolic link", "page.html", {}, false, true, false,
         "docx2html: in.docx: the images folder page_files is a symbolic link"},
        {"success: both replaced, the folder whole", "page.html", {}, false, false, true, ""},
    };
    for (const replace_case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(work_);
        fs::create_directories(work_);
        put("in.docx", doc);
        if (c.page_is_a_folder) put("page.html/keep", "k");
        else put("page.html", "old page");
        std::set<std::string> before_tree;
        if (c.images_dir_is_a_link) {
            // Has the same name as the picture in the document, so a run that wrote through the
            // link would destroy it.
            put("elsewhere/image1.png", "not yours");
            fs::create_directory_symlink("elsewhere", at("page_files"));
        } else {
            put("page_files/image1.png", "old picture");
            // The new document has no such picture. It must be gone after a success and still
            // there after a failure.
            put("page_files/extra.png", "old extra");
        }
        // Taken once the layout is complete and before the run, for comparison after a failure.
        before_tree = tree();

        run_result r = run({"--images=files", "-o", c.page, "in.docx"}, std::nullopt, -1, c.extras);
        if (c.replaced) {
            ASSERT_EQ(r.status, 0) << r.err;
            EXPECT_NE(get("page.html").find("src=\"page_files/image1.png\""), std::string::npos);
            EXPECT_EQ(get("page_files/image1.png"), png_bytes);
            // extra.png is missing from this list because the folder is replaced as a whole, not
            // merged with the old one.
            EXPECT_EQ(tree(), (std::set<std::string>{"in.docx", "page.html", "page_files", "page_files/image1.png"}));
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.rfind(c.error, 0), 0u) << r.err;
        // The listing shows names only, so the old contents are compared separately below.
        EXPECT_EQ(tree(), before_tree);  // nothing added, nothing left behind
        if (!c.page_is_a_folder) {
            EXPECT_EQ(get("page.html"), "old page");
        }
        if (c.images_dir_is_a_link) {
            EXPECT_TRUE(fs::is_symlink(at("page_files")));
            EXPECT_EQ(get("elsewhere/image1.png"), "not yours");
        } else {
            EXPECT_EQ(get("page_files/image1.png"), "old picture");
            EXPECT_EQ(get("page_files/extra.png"), "old extra");
        }
    }
}

TEST_F(CliTest, replaced_outputs_keep_their_permissions) {
    put("in.docx", image_doc());
    // None of these is the 0644 that a new file gets under the common umask 022, so a page written
    // anew without copying the mode would be noticed.
    for (fs::perms page_mode : {fs::perms(0600), fs::perms(0640), fs::perms(0755)}) {
        SCOPED_TRACE(static_cast<int>(page_mode));
        put("page.html", "old");
        // Set after the file is written and again on each pass, because the page from the previous
        // pass is still there.
        fs::permissions(at("page.html"), page_mode);
        fs::create_directories(at("page_files"));
        fs::permissions(at("page_files"), fs::perms(0700));
        run_result r = run({"--images=files", "-o", "page.html", "in.docx"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Shows that the page really was replaced; an untouched file would keep its permissions
        // trivially.
        EXPECT_NE(get("page.html"), "old");
        EXPECT_EQ(fs::status(at("page.html")).permissions(), page_mode);
        EXPECT_EQ(fs::status(at("page_files")).permissions(), fs::perms(0700));
    }
}

TEST_F(CliTest, temporaries_left_by_killed_runs_are_removed) {
    // A process id that is surely gone: a child that has exited and been reaped.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit leaves without running the test process's exit handlers or flushing its buffers a
    // second time.
    if (child == 0) _exit(0);
    // Until it is waited for, an exited child still occupies its process id, so the id counts as
    // gone only after this.
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    // The test's own id serves as the living one, since it keeps running for as long as the
    // program does.
    const std::string dead = std::to_string(child), alive = std::to_string(getpid());
    // Obtained from the program's own function, so the names match what a real run would use for
    // these targets.
    const std::string page = cli::temporary_prefix("a_docx.html"), images = cli::temporary_prefix("a_docx_files"),
                      other = cli::temporary_prefix("b_docx.html");
    // If two targets shared a prefix, the row about another target's leftover would have no
    // meaning.
    ASSERT_NE(page, other);

    using namespace std::chrono_literals;
    struct leftover {
        std::string name;
        bool folder;
        // How far back the modification time is set.
        std::chrono::hours age;
        bool removed;
    };
    // The names are prefix, process id, a number and .tmp. A leftover goes when its process is
    // dead and it is two hours old, or when it is eight days old even though the id is alive. A
    // fresh one stays even if its process is dead. The rows lie on either side of the age limits
    // without fixing their exact values.
    const std::vector<leftover> leftovers = {
        {page + dead + "-0.tmp", false, 2h, true},
        {images + dead + "-3.tmp", true, 2h, true},
        {page + alive + "-0.tmp", false, 2h, false},        // its writer still runs
        {page + alive + "-1.tmp", false, 24h * 8, true},   // too old to be anyone's
        {page + dead + "-1.tmp", false, 0h, false},        // too recent to judge
        {other + dead + "-0.tmp", false, 2h, false},       // another target's
        {page + "x-0.tmp", false, 2h, false},               // not a name a run makes
        {".docx2html-" + dead + "-0.tmp", false, 2h, false},
    };
    put("a.docx", image_doc());
    std::set<std::string> expected = {"a.docx", "a_docx.html", "a_docx_files", "a_docx_files/image1.png"};
    for (const leftover& l : leftovers) {
        if (l.folder) put(l.name + "/image1.png", "half");
        else put(l.name, "half");
        // Has to follow the writing, because creating a file inside a folder renews that folder's
        // modification time.
        fs::last_write_time(at(l.name), fs::file_time_type::clock::now() - l.age);
        if (!l.removed) expected.insert(l.name);
    }
    // "-d ." puts the output into the folder with the leftovers. Without it a single page would go
    // to standard output, which is refused together with --images=files.
    run_result r = run({"--images=files", "-d", ".", "a.docx"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tree(), expected);
}

}  // namespace

// The page takes the body text's family (the fragment's runs only say where
// they differ from it); a sans-serif body keeps the page's own.
TEST_F(CliTest, standalone_page_takes_the_body_texts_family) {
    struct family_case {
        // Written into the document defaults, so it applies to the body text without any run
        // naming it.
        const char* face;
        docx::generic_font body_font;  // what the library reports
        const char* rule;       // what the page adds, "" for nothing
    };
    for (const family_case& c :
         {family_case{"Times New Roman", docx::generic_font::serif, "body { font-family: \"Times New Roman\""},
          family_case{"Courier New", docx::generic_font::monospace, "body { font-family: ui-monospace"},
          family_case{"Arial", docx::generic_font::sans_serif, ""},
          family_case{"Quux Display", docx::generic_font::unknown, ""}}) {
        SCOPED_TRACE(c.face);
        const std::string doc =
            docx_builder()
                .body("<w:p><w:r><w:t>body text</w:t></w:r></w:p>")
                .styles(std::string("<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"") + c.face +
                        "\" w:hAnsi=\"" + c.face + "\"/></w:rPr></w:rPrDefault></w:docDefaults>")
                .build();
        const docx::result lib = docx::convert(doc);
        EXPECT_EQ(lib.body_font, c.body_font);
        // The fragment carries no font at all, which is why the page has to state the family.
        EXPECT_EQ(lib.html, "<p>body text</p>\n");
        put("f.docx", doc);
        ASSERT_EQ(run({"--standalone", "-o", "f.html", "f.docx"}).status, 0);
        const std::string page = get("f.html");
        const std::size_t added = page.find("body { font-family:");
        // A rule that is missing gives npos, which is not less than the position of </style>, so
        // this checks presence and place together.
        if (*c.rule) EXPECT_LT(page.find(c.rule), page.find("</style>")) << page;
        else EXPECT_EQ(added, std::string::npos) << page;
        // Structure only: no style sheet, so no family either.
        ASSERT_EQ(run({"--standalone", "--structure-only", "-o", "g.html", "f.docx"}).status, 0);
        EXPECT_EQ(get("g.html").find("font-family"), std::string::npos);
    }
}

// Every long option --help shows is in README's option table, and the table
// names no option the program lacks.
TEST_F(CliTest, readme_lists_the_options_help_shows) {
    // Collects the distinct names that begin with two hyphens; used on the help text and on the
    // README alike, so both are read by the same rule.
    auto long_options = [](const std::string& text) {
        std::set<std::string> names;
        for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
            std::size_t end = at + 2;
            // The name must start with a letter, which skips the rows of hyphens that separate a
            // table's heading from its body.
            if (end < text.size() && !std::isalpha(static_cast<unsigned char>(text[end]))) continue;
            // Stops at the first character that can't be in a name, so "--track-changes=reject"
            // yields "--track-changes".
            while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-'))
                ++end;
            // The first condition drops a "--" at the very end of the text, the second one that is
            // the tail of a longer run of hyphens.
            if (end > at + 2 && (at == 0 || text[at - 1] != '-')) names.insert(text.substr(at, end - at));
        }
        return names;
    };
    const run_result help = run({"--help"});
    ASSERT_EQ(help.status, 0);
    const std::set<std::string> shown = long_options(help.out);
    // Guards against a search that finds nothing in either text, since two empty sets would be
    // equal.
    ASSERT_TRUE(shown.count("--standalone")) << help.out;

    const std::string readme = read_file(WORD2HTML_README);
    const std::size_t section = readme.find("## Command line: docx2html");
    ASSERT_NE(section, std::string::npos);
    // Searched for from the section's heading onwards, so an options table earlier in the README
    // is not picked up.
    const std::size_t table = readme.find("| Option | Meaning |", section);
    ASSERT_NE(table, std::string::npos);
    std::string first_column;
    // The table ends at the first line that does not begin with a pipe.
    for (std::size_t line = table; line < readme.size() && readme[line] == '|';) {
        const std::size_t next = readme.find('\n', line);
        const std::string row = readme.substr(line, next - line);
        // Takes the text from the leading pipe up to the second one. Options mentioned in the
        // Meaning column are thereby left out, and the newline keeps the names of neighbouring
        // rows apart.
        first_column += row.substr(0, row.find('|', 1)) + "\n";
        // When the table is the end of the file and has no final newline, next is npos, and adding
        // 1 to it would start again at 0.
        line = next == std::string::npos ? readme.size() : next + 1;
    }
    // Set equality checks both directions at once: an option absent from the README and one that
    // the help does not show.
    EXPECT_EQ(long_options(first_column), shown) << first_column;
}
