// The main window driven through its real file dialog and message boxes.
#include "docx/convert.h"
#include "tests/support/doc_builder.h"
#include "tests/support/docx_builder.h"
#include "src/export_path.h"
#include "fd_capture.h"
#include "src/startup.h"
#include "src/windows.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Repeats the question in convert_file exactly, since the whole text is compared; a change there
// has to be made here too.
const QString ask_text =
    QStringLiteral("亲，文件已经给你转换好啦！<br>点击“Yes”即可将内容复制到剪辑版，点击“No”则导出到html文件");
// init() puts this on the clipboard before each test, so a test can tell that nothing was copied:
// the text is still there.
const QString clipboard_sentinel = QStringLiteral("clipboard before the test");

// What a modal dialog looked like when it came up.
struct seen_dialog {
    QString kind;  // "message", "file" or the class name
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QStringList name_filters;
    QWidget* parent = nullptr;
};

using action = std::function<void(QWidget*)>;

// Presses the wanted button if the dialog is a message box that has it. Otherwise the dialog is
// rejected, so a wrong dialog leads to a failed check and not to a test that waits without end.
action click(QMessageBox::StandardButton which) {
    return [which](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box && box->button(which)) box->button(which)->click();
        else if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    };
}

// Sends the key itself instead of rejecting the dialog, so that the message box decides which
// button Escape stands for.
action press_escape() {
    return [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); };
}

// Selects the file and accepts. The call is virtual, so QFileDialog's own accept() still runs and
// checks the selection as it would for a user. A dialog of another kind is rejected.
action choose(const QString& path) {
    return [path](QWidget* w) {
        if (auto* fd = qobject_cast<QFileDialog*>(w)) {
            fd->selectFile(path);
            static_cast<QDialog*>(fd)->accept();  // public as a QDialog slot
        } else if (auto* d = qobject_cast<QDialog*>(w)) {
            d->reject();
        }
    };
}

// Also the answer that modal_driver falls back on once its queue is empty.
action cancel() {
    return [](QWidget* w) {
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
    };
}

// Watches for modal dialogs while alive, records each and answers it with the
// next queued action; one that was not expected is rejected so nothing hangs.
class modal_driver : public QObject {
public:
    // Must be set up before the step that opens a dialog, because that step does not return until
    // the dialog is closed. The timer goes on firing inside the dialog's own event loop, and
    // poll() answers from there.
    explicit modal_driver(std::vector<action> actions) : actions_(actions.begin(), actions.end()) {
        connect(&timer_, &QTimer::timeout, this, &modal_driver::poll);
        timer_.start(10);
    }
    // In order of appearance. Tests compare its size with the number of dialogs they expect, which
    // is how a surplus or missing one is found.
    std::vector<seen_dialog> seen;

private:
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        // Ticks with no dialog on screen do nothing and use up no action.
        if (!w || !w->isVisible()) return;
        seen_dialog s;
        s.title = w->windowTitle();
        s.parent = w->parentWidget();
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            s.kind = QStringLiteral("message");
            s.text = box->text();
            s.icon = box->icon();
            s.buttons = box->standardButtons();
        } else if (auto* fd = qobject_cast<QFileDialog*>(w)) {
            s.kind = QStringLiteral("file");
            s.name_filters = fd->nameFilters();
        } else {
            s.kind = QString::fromLatin1(w->metaObject()->className());
        }
        // Recorded before the answer, since the dialog may be destroyed once it has been closed.
        seen.push_back(s);
        action next = cancel();
        if (!actions_.empty()) {
            next = actions_.front();
            actions_.pop_front();
        }
        // If the action leaves the dialog open, the next tick records it again and gives it the
        // following action or, with none left, a cancel.
        next(w);
    }

    QTimer timer_;
    std::deque<action> actions_;
};

struct run_outcome {
    QByteArray out;  // everything written to stdout meanwhile
    std::vector<seen_dialog> seen;
};

// Runs `step` (a click, a slot call) with the dialogs answered by `actions`.
run_outcome drive(const std::function<void()>& step, std::vector<action> actions) {
    // The driver has to exist before step() runs. One list serves the whole step: if a click leads
    // to a question and then to an error box, the first action answers the question and the second
    // the error box.
    modal_driver driver(std::move(actions));
    fd_capture capture(stdout);
    step();
    run_outcome r;
    // Gives stdout back before the caller's checks, so their messages are printed as usual.
    r.out = capture.finish();
    r.seen = driver.seen;
    return r;
}

// Builds a .docx with `first` as its first paragraph. The text is escaped because it goes into
// XML, where a bare angle bracket or ampersand would break the document. The fixed second
// paragraph holds the word that convert_answers looks for in the result.
QByteArray two_paragraphs(const QString& first) {
    const std::string body = "<w:p><w:r><w:t>" + first.toHtmlEscaped().toStdString() +
                             "</w:t></w:r></w:p><w:p><w:r><w:t>第二段 second</w:t></w:r></w:p>";
    return QByteArray::fromStdString(docx_test::docx_builder().body(body).build());
}

// A legacy compound file: the OLE2 signature, then a directory naming `stream`.
QByteArray ole2_with_stream(const QString& stream) {
    QByteArray bytes = QByteArray::fromHex("D0CF11E0A1B11AE1");
    // Pads to 1536 bytes, three sectors of 512. The header takes up the first, and the directory
    // is placed at the start of the second.
    bytes.append(QByteArray(1536 - bytes.size(), '\0'));
    QByteArray name;
    for (const QString& n : {QStringLiteral("Root Entry"), stream}) {
        for (QChar c : n) {
            name.append(static_cast<char>(c.unicode() & 0xff));
            name.append(static_cast<char>(c.unicode() >> 8));
        }
        name.append(2, '\0');
        // Fills the entry up to 128 bytes. "Root Entry" is 10 characters, 20 bytes in UTF-16, 22
        // with its terminator, and gets 106 more to reach 128. "EncryptedPackage" then brings the
        // total to 128 + 32 + 2 = 162, and 94 more make 256.
        name.append(128 - name.size() % 128, '\0');
    }
    // Overwrites as many bytes as it inserts, so the size stays at 1536.
    bytes.replace(512, name.size(), name);
    return bytes;
}

// A Word 95 document: a FIB older than Word 97's in a real compound file.
QByteArray word95_doc() {
    docx_test::doc_contents s;
    s.pieces = {{u"old\r"}};
    s.nfib = 0x0065;
    return QByteArray::fromStdString(docx_test::doc_file(s));
}

bool write_file(const QString& path, const QByteArray& bytes) {
    // Creates the folders on the way, so names such as "li.wei/报告.docx" need no preparation. An
    // existing file is replaced.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every entry under `dir`, relative, sorted; to see that nothing else appeared.
QStringList tree(const QString& dir) {
    QStringList names;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) names << QDir(dir).relativeFilePath(it.next());
    // The iterator promises no order, so expected lists must be sorted the same way: "a.docx"
    // comes before "a_docx.html" because '.' sorts before '_'. Folders are entries of their own in
    // the list.
    names.sort();
    return names;
}

// The HTML file as QSaveFile in Text mode leaves it on this platform.
QByteArray as_text_file(QByteArray html) {
#ifdef Q_OS_WIN
    html.replace("\n", "\r\n");
#endif
    // Elsewhere Text mode writes the bytes unchanged.
    return html;
}

}  // namespace

// Tests write documents into docs_, build a Windows on the stack and click its real buttons
// through drive(), which answers the dialogs and captures stdout. The expected HTML comes from
// calling docx::convert directly, so these tests cover how the window handles a result and not
// whether the conversion is right. The working directory stays the same throughout, while
// documents and clipboard are set anew for each test.
class tst_windows : public QObject {
    Q_OBJECT

private:
    QTemporaryDir work_;      // the working directory, holds tools.png
    QString start_dir_;
    std::unique_ptr<QTemporaryDir> docs_;  // a fresh folder of documents per test

    QString doc(const QString& relative) const { return docs_->filePath(relative); }

    // Picks `path` through the real file dialog.
    void pick(Windows& w, const QString& path) {
        const run_outcome r = drive([&] { w.button1->click(); }, {choose(path)});
        // A failed check leaves only this helper; the calling test goes on, but is still reported
        // as failed.
        QCOMPARE(r.seen.size(), size_t(1));
        QCOMPARE(w.doc_path.value_or(QString()), w.line->text());
        // Compared as files, because the dialog may spell the path differently from the one passed
        // in. For the same reason tests build their expected export paths from doc_path.
        QCOMPARE(QFileInfo(*w.doc_path), QFileInfo(path));
    }

private slots:
    void initTestCase() {
        // The driver answers Qt's own file dialog; a native one (Windows) runs
        // a loop of its own that it cannot reach. The native dialog is driven
        // from outside instead (scripts/windows/run-wine-gui.sh).
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        QVERIFY(work_.isValid());
        start_dir_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work_.path()));
        // The icon goes into the current directory, so this has to follow setCurrent. The windows
        // built later load their icon from there.
        QCOMPARE(ensure_icon_file(), icon_status::written);
    }
    // Leaves the folder before work_ is destroyed and deletes it.
    void cleanupTestCase() { QDir::setCurrent(start_dir_); }

    void init() {
        docs_ = std::make_unique<QTemporaryDir>();
        QVERIFY(docs_->isValid());
        QGuiApplication::clipboard()->setText(clipboard_sentinel);
    }
    void cleanup() {
        // A dialog still open here would belong to the finished test and block the windows of the
        // next one.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // Only tools.png ever belongs in the working directory.
        QCOMPARE(tree(work_.path()), QStringList{QStringLiteral("tools.png")});
        docs_.reset();
    }

    void window_on_start() {
        Windows w;
        QVERIFY(w.isVisible());
        QCOMPARE(w.windowTitle(), QStringLiteral("word一键转html"));
        QCOMPARE(w.width(), 300);
        // resize(300, 100); the layout may need a little more height than that.
        QCOMPARE(w.height(), qMax(100, w.minimumSizeHint().height()));
        QVERIFY(!w.windowIcon().isNull());
        // The icon's corners are transparent, so a clear pixel near the corner shows that the
        // picture was loaded with its alpha channel.
        QCOMPARE(w.windowIcon().pixmap(QSize(64, 64)).toImage().pixelColor(1, 1).alpha(), 0);

        QCOMPARE(w.label->text(), QStringLiteral("请选择word文件"));
        QVERIFY(w.line->text().isEmpty());
        QCOMPARE(w.button1->text(), QStringLiteral("选择文件"));
        QCOMPARE(w.button2->text(), QStringLiteral("开始转换"));
        QVERIFY(!w.doc_path.has_value());
        QCOMPARE(w.file_dialog, nullptr);

        // The member named layout hides QWidget's function of that name, so the call has to be
        // qualified.
        QCOMPARE(w.QWidget::layout(), w.layout);
        QCOMPARE(w.layout->count(), 3);
        QCOMPARE(w.layout->itemAt(0)->widget(), w.label);
        QCOMPARE(w.layout->itemAt(1)->widget(), w.line);
        QCOMPARE(w.layout->itemAt(2)->layout(), w.h_box);
        QCOMPARE(w.h_box->count(), 2);
        QCOMPARE(w.h_box->itemAt(0)->widget(), w.button1);
        QCOMPARE(w.h_box->itemAt(1)->widget(), w.button2);
        // On screen: label above field above buttons; "选择文件" left of "开始转换".
        QVERIFY(w.label->geometry().bottom() < w.line->geometry().top());
        QVERIFY(w.line->geometry().bottom() < w.button1->geometry().top());
        QVERIFY(w.button1->geometry().right() < w.button2->geometry().left());
        QCOMPARE(w.button1->geometry().top(), w.button2->geometry().top());
    }

#ifdef Q_OS_WIN
    // Each character of the window's Chinese texts has a glyph in the font
    // it is drawn with or in a fallback: no empty boxes. Needs a Chinese font
    // on the system (Windows has them; a Wine prefix needs one).
    void texts_have_glyphs() {
        Windows w;
        const std::vector<std::pair<QWidget*, QString>> texts{
            {w.label, w.label->text()}, {w.button1, w.button1->text()}, {w.button2, w.button2->text()}};
        for (const auto& [widget, text] : texts) {
            QTextLayout layout(text, widget->font());
            // glyphRuns() has nothing to return until a line has been laid out between these
            // calls.
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            int glyphs = 0;
            for (const QGlyphRun& run : layout.glyphRuns()) {
                for (const quint32 g : run.glyphIndexes()) {
                    // Glyph 0 is the one a font shows for a character it does not have. Runs drawn
                    // with a fallback font are listed too, so a character found there passes.
                    QVERIFY2(g != 0, qPrintable(QStringLiteral("%1: a character has no glyph in %2")
                                                    .arg(text, run.rawFont().familyName())));
                    ++glyphs;
                }
            }
            // Catches characters that were dropped altogether. It counts on one glyph for each
            // UTF-16 unit, which holds for these short texts.
            QCOMPARE(glyphs, int(text.size()));
        }
    }
#endif

    void select_file_data() {
        QTest::addColumn<QStringList>("steps");  // a file name to choose, or "" to cancel
        QTest::addColumn<QString>("kept");       // the choice in force afterwards, "" for none
        QTest::newRow("cancel first") << QStringList{""} << "";
        QTest::newRow("choose") << QStringList{"a.docx"} << "a.docx";
        QTest::newRow("choose then cancel") << QStringList{"a.docx", ""} << "a.docx";
        QTest::newRow("choose again") << QStringList{"a.docx", "文档 b.doc"} << "文档 b.doc";
        // After the four steps the choices in force are a.docx, a.docx, b.doc and b.doc: a cancel
        // changes nothing.
        QTest::newRow("choose, cancel, choose") << QStringList{"a.docx", "", "文档 b.doc", ""} << "文档 b.doc";
    }
    void select_file() {
        QFETCH(QStringList, steps);
        QFETCH(QString, kept);
        QVERIFY(write_file(doc("a.docx"), "a"));
        QVERIFY(write_file(doc("文档 b.doc"), "b"));

        Windows w;
        // Turns null by itself when the dialog it points to is deleted.
        QPointer<QFileDialog> previous;
        for (const QString& step : steps) {
            // One click per step, so each step must bring up exactly one dialog. The records come
            // from the dialog that getOpenFileName shows, not from w.file_dialog.
            const run_outcome r =
                drive([&] { w.button1->click(); }, {step.isEmpty() ? cancel() : choose(doc(step))});
            QCOMPARE(r.seen.size(), size_t(1));
            QCOMPARE(r.seen[0].kind, QStringLiteral("file"));
            QCOMPARE(r.seen[0].title, QStringLiteral("选择文件"));
            QCOMPARE(r.seen[0].name_filters, QStringList{QStringLiteral("Word文件(*.docx , *.doc)")});
            QCOMPARE(r.seen[0].parent, &w);
            QVERIFY(r.out.isEmpty());

            // A new, never shown dialog object replaces the previous one each time.
            QVERIFY(w.file_dialog);
            QVERIFY(w.file_dialog != previous.data());
            // Shows that the earlier dialog was deleted and not just replaced. In the first step
            // the pointer is null from the start.
            QVERIFY(previous.isNull());
            QCOMPARE(w.file_dialog->size(), QSize(300, 300));
            QCOMPARE(w.file_dialog->parentWidget(), &w);
            QVERIFY(!w.file_dialog->isVisible());
            QVERIFY(!w.file_dialog->windowIcon().isNull());
            previous = w.file_dialog;
        }
        if (kept.isEmpty()) {
            QVERIFY(!w.doc_path.has_value());
            QVERIFY(w.line->text().isEmpty());
        } else {
            QVERIFY(w.doc_path.has_value());
            // After a choice, field and stored path agree; a cancel must leave both of them alone.
            QCOMPARE(w.line->text(), *w.doc_path);
            QCOMPARE(QFileInfo(*w.doc_path), QFileInfo(doc(kept)));
        }
    }

    void editing_field_keeps_choice() {
        QVERIFY(write_file(doc("a.docx"), "a"));
        Windows w;
        // Real key presses, as from a user; the setText further down covers changes made by code.
        // Neither may reach doc_path.
        QTest::keyClicks(w.line, QStringLiteral("typed.docx"));
        QVERIFY(!w.doc_path.has_value());

        pick(w, doc("a.docx"));
        const QString chosen = *w.doc_path;
        w.line->clear();
        QTest::keyClicks(w.line, doc("other.docx"));
        QCOMPARE(*w.doc_path, chosen);
        w.line->setText(QStringLiteral("/elsewhere/x.docx"));
        QCOMPARE(*w.doc_path, chosen);
    }

    void convert_without_document() {
        Windows w;
        QTest::keyClicks(w.line, doc("typed.docx"));  // typing does not count as a choice
        const run_outcome r = drive([&] { w.button2->click(); }, {click(QMessageBox::Ok)});
        QCOMPARE(r.seen.size(), size_t(1));
        QCOMPARE(r.seen[0].kind, QStringLiteral("message"));
        QCOMPARE(r.seen[0].title, QStringLiteral("错误"));
        QCOMPARE(r.seen[0].text, QStringLiteral("亲，还没有选择word文件"));
        QCOMPARE(r.seen[0].icon, QMessageBox::Warning);
        QCOMPARE(r.seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(r.seen[0].parent, &w);
        QCOMPARE(r.out, QByteArray());
        // No document was written, so an empty folder means that the refused conversion created
        // nothing.
        QCOMPARE(tree(docs_->path()), QStringList());
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard_sentinel);
    }

    void convert_answers_data() {
        QTest::addColumn<int>("answer");  // 0: Escape
        QTest::addColumn<bool>("exports");
        QTest::addColumn<QString>("name");  // of the chosen file
        QTest::addColumn<QByteArray>("bytes");
        // The angle brackets, ampersand and curly quotes show whether the text gets through
        // parsing, clipboard and file unharmed.
        const QByteArray docx_bytes = two_paragraphs(QStringLiteral("你好 <Hi> & “quotes”"));
        QTest::newRow("Yes copies") << int(QMessageBox::Yes) << false << QStringLiteral("报告.docx") << docx_bytes;
        QTest::newRow("No exports") << int(QMessageBox::No) << true << QStringLiteral("报告.docx") << docx_bytes;
        QTest::newRow("Escape exports") << 0 << true << QStringLiteral("报告.docx") << docx_bytes;
        // A Word 97-2003 document goes the same way.
        docx_test::doc_contents s;
        // The same two paragraphs as in the .docx rows, each ended by a carriage return as in
        // Word's binary format.
        s.pieces = {{u"你好 <Hi> & “quotes”\r第二段 second\r", false}};
        const QByteArray doc_bytes = QByteArray::fromStdString(docx_test::doc_file(s));
        QTest::newRow(".doc, Yes copies") << int(QMessageBox::Yes) << false << QStringLiteral("报告.doc") << doc_bytes;
        QTest::newRow(".doc, No exports") << int(QMessageBox::No) << true << QStringLiteral("报告.doc") << doc_bytes;
    }
    void convert_answers() {
        QFETCH(int, answer);
        QFETCH(bool, exports);
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const docx::result expected = docx::convert(bytes.toStdString());
        QVERIFY2(expected.ok(), expected.error_message.c_str());
        // Makes sure that there is real content to compare; two empty results would match as well.
        QVERIFY(expected.html.find("second") != std::string::npos);
        const QByteArray html = QByteArray::fromStdString(expected.html);
        const QString path = doc(name);
        QVERIFY(write_file(path, bytes));

        Windows w;
        pick(w, path);
        // An answer of 0 is not a button, so it selects the Escape key instead of a click.
        const run_outcome r = drive([&] { w.button2->click(); },
                                    {answer ? click(QMessageBox::StandardButton(answer)) : press_escape()});
        QCOMPARE(r.seen.size(), size_t(1));
        QCOMPARE(r.seen[0].kind, QStringLiteral("message"));
        QCOMPARE(r.seen[0].title, QStringLiteral("提示"));
        QCOMPARE(r.seen[0].text, ask_text);
        QCOMPARE(r.seen[0].icon, QMessageBox::Warning);
        QCOMPARE(r.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(r.seen[0].parent, &w);

        // Worked out here without export_path_for, so that an error there cannot cancel itself
        // out: "报告.docx" gives "报告_docx.html".
        const QString out_name = QString(name).replace(QLatin1Char('.'), QLatin1Char('_')) + QStringLiteral(".html");
        const QString out_path = QFileInfo(*w.doc_path).path() + QLatin1Char('/') + out_name;
        // The order of the calls in convert_file: the HTML and a newline, then the number of the
        // button, then, for an export, the target path. Escape must give 65536, the same as No.
        QByteArray trace = html + "\n" + (exports ? "65536\n" : "16384\n");
        if (exports) trace += out_path.toUtf8() + "\n";
        QCOMPARE(r.out, trace);

        QCOMPARE(read_file(path), bytes);  // the document is never touched
        if (exports) {
            // Only the document and its export may be there, so a temporary file left behind by
            // QSaveFile would fail this.
            QCOMPARE(tree(docs_->path()), (QStringList{name, out_name}));
            QCOMPARE(read_file(out_path), as_text_file(html));
            QCOMPARE(QGuiApplication::clipboard()->text(), clipboard_sentinel);
        } else {
            QCOMPARE(tree(docs_->path()), QStringList{name});
            // Compared as UTF-8, which shows that the clipboard holds the HTML source as plain
            // text.
            QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), html);
        }
    }

    // These paths are only text; no such files are needed. The rows with a dotted folder check
    // that dots are replaced in the file name alone, and the root row that no second slash
    // appears.
    void export_path_for_data() {
        QTest::addColumn<QString>("doc");
        QTest::addColumn<QString>("out");
        QTest::newRow("plain") << "/d/报告.docx" << "/d/报告_docx.html";
        QTest::newRow("several dots") << "/d/minutes.final.docx" << "/d/minutes_final_docx.html";
        QTest::newRow("dotted folder") << "/home/li.wei/报告.docx" << "/home/li.wei/报告_docx.html";
        QTest::newRow("drive letter") << "C:/Users/li.wei/a.b.docx" << "C:/Users/li.wei/a_b_docx.html";
        QTest::newRow("no extension") << "/d/readme" << "/d/readme.html";
        QTest::newRow("leading dot") << "/d/.docx" << "/d/_docx.html";
        QTest::newRow("in the root") << "/a.docx" << "/a_docx.html";
    }
    void export_path_for() {
        QFETCH(QString, doc);
        QFETCH(QString, out);
        // The leading :: is needed because this slot has the same name and hides the function
        // under test.
        QCOMPARE(::export_path_for(doc), out);
    }

    void export_names_data() {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("exported");
        QTest::newRow("several dots") << "minutes.final.docx" << "minutes_final_docx.html";
        // The folder keeps its dot while the file name loses its own. Replacing dots in the whole
        // path would point to a folder "li_wei" that does not exist.
        QTest::newRow("dotted folder") << "li.wei/报告.docx" << "li.wei/报告_docx.html";
        QTest::newRow("dots and spaces") << "季度 v1.2/a b.c.docx" << "季度 v1.2/a b_c_docx.html";
    }
    void export_names() {
        QFETCH(QString, document);
        QFETCH(QString, exported);
        const QByteArray bytes = two_paragraphs(QStringLiteral("name test"));
        const docx::result expected = docx::convert(bytes.toStdString());
        QVERIFY2(expected.ok(), expected.error_message.c_str());
        QVERIFY(write_file(doc(document), bytes));

        Windows w;
        pick(w, doc(document));
        const run_outcome r = drive([&] { w.button2->click(); }, {click(QMessageBox::No)});
        QCOMPARE(r.seen.size(), size_t(1));
        QCOMPARE(read_file(doc(exported)), as_text_file(QByteArray::fromStdString(expected.html)));
        // Only the tail of the trace is checked: the end of the HTML, the number for No and the
        // target path. `exported` may include a folder, so its bare file name is joined to the
        // folder of doc_path.
        QVERIFY(r.out.endsWith("\n65536\n" + (QFileInfo(*w.doc_path).path() + '/' + QFileInfo(exported).fileName()).toUtf8() + "\n"));
        QStringList want{document, exported};
        // tree() lists the subfolder as well: for "li.wei/报告.docx" the list is "li.wei", the
        // document and the export.
        if (document.contains('/')) want << QFileInfo(document).path();
        want.sort();
        QCOMPARE(tree(docs_->path()), want);
    }

    void second_export_overwrites() {
        const QByteArray first = two_paragraphs(QStringLiteral("first version"));
        const QByteArray second = two_paragraphs(QStringLiteral("second, longer version"));
        const docx::result first_html = docx::convert(first.toStdString());
        const docx::result second_html = docx::convert(second.toStdString());
        QVERIFY2(first_html.ok() && second_html.ok(), first_html.error_message.c_str());
        // The two results must differ, or the overwrite could not be seen.
        QVERIFY(first_html.html != second_html.html);

        QVERIFY(write_file(doc("a.docx"), first));
        Windows w;
        pick(w, doc("a.docx"));
        drive([&] { w.button2->click(); }, {click(QMessageBox::No)});
        QCOMPARE(read_file(doc("a_docx.html")), as_text_file(QByteArray::fromStdString(first_html.html)));

        // The window stays open and no new choice is made: convert_file has to read the file again
        // on the second click and not reuse earlier bytes.
        QVERIFY(write_file(doc("a.docx"), second));
        const run_outcome r = drive([&] { w.button2->click(); }, {press_escape()});
        QCOMPARE(r.seen.size(), size_t(1));
        // The whole file is compared, so a mixture of old and new content would fail.
        QCOMPARE(read_file(doc("a_docx.html")), as_text_file(QByteArray::fromStdString(second_html.html)));
        QCOMPARE(tree(docs_->path()), (QStringList{"a.docx", "a_docx.html"}));
    }

    // A package of a few hundred KB whose one 200 KB picture, shown `times`,
    // would make tens of MB of HTML: refused before that is written.
    static QByteArray picture_shown(int times) {
        const std::string drawing =
            "<w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
            "<a:blip r:embed=\"img\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline>"
            "</w:drawing></w:r>";
        docx_test::docx_builder b;
        // The picture is stored once and drawn through the one relationship "img", so repeating
        // the drawing hardly adds to the package. With 300 uses, 300 x 200,000 bytes is 60 million
        // bytes of picture data in the output, even before any text encoding.
        b.part("word/media/p.png", docx_test::noise_png(200000)).relationship("img", "image", "media/p.png");
        return QByteArray::fromStdString(b.body("<w:p>" + docx_test::repeat(drawing, times) + "</w:p>").build());
    }

    void failure_boxes_data() {
        QTest::addColumn<QByteArray>("bytes");      // what the chosen file holds
        QTest::addColumn<bool>("remove");           // delete it after choosing
        QTest::addColumn<QStringList>("says");      // pieces the box text must contain
        // "@path" stands for the chosen path, which is known only when the test runs;
        // failure_boxes fills it in.
        QTest::newRow("document gone") << two_paragraphs("x") << true
                                       << QStringList{"无法读取", "@path"};
        QTest::newRow("Word 95 .doc") << word95_doc() << false << QStringList{"Word 95", "另存为", ".docx"};
        QTest::newRow("password-protected") << ole2_with_stream("EncryptedPackage") << false
                                            << QStringList{"密码", "去掉密码"};
        QTest::newRow("plain text") << QByteArray("just some text\r\n") << false
                                    << QStringList{"不是有效的 Word 文档", "损坏"};
        // An empty file can be read without an error, so it gets past the read check and it is
        // docx::convert that has to turn it down.
        QTest::newRow("empty file") << QByteArray() << false
                                    << QStringList{"不是有效的 Word 文档", "损坏"};
        QTest::newRow("one picture shown hundreds of times")
            << picture_shown(300) << false << QStringList{"太大", "复杂"};
        QTest::newRow("zip without document")
            << QByteArray::fromStdString(docx_test::docx_builder().without("word/document.xml").build()) << false
            << QStringList{"不是有效的 Word 文档", "损坏"};
    }
    void failure_boxes() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, remove);
        QFETCH(QStringList, says);
        // The same .docx name is used for every row, including the Word 95 file, so the message
        // has to follow from the content and not from the extension.
        const QString name = QStringLiteral("旧 文件.docx");
        QVERIFY(write_file(doc(name), bytes));

        Windows w;
        pick(w, doc(name));
        // Deleted only after the choice, because the open dialog accepts only a file that exists.
        if (remove) QVERIFY(QFile::remove(doc(name)));
        // Taken after the removal, so the comparison further down shows only what the conversion
        // itself did.
        const QStringList before = tree(docs_->path());

        const run_outcome r = drive([&] { w.button2->click(); }, {click(QMessageBox::Ok)});
        QCOMPARE(r.seen.size(), size_t(1));
        QCOMPARE(r.seen[0].kind, QStringLiteral("message"));
        QCOMPARE(r.seen[0].title, QStringLiteral("错误"));
        QCOMPARE(r.seen[0].icon, QMessageBox::Warning);
        QCOMPARE(r.seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(r.seen[0].parent, &w);
        for (QString piece : says) {
            if (piece == "@path") piece = *w.doc_path;
            QVERIFY2(r.seen[0].text.contains(piece), qPrintable(r.seen[0].text + " lacks " + piece));
        }
        // The HTML is traced only after a successful conversion, so a failure must leave stdout
        // empty.
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(tree(docs_->path()), before);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard_sentinel);
        if (!remove) QCOMPARE(read_file(doc(name)), bytes);

        // The window is still usable: the same choice fails the same way again.
        QVERIFY(w.isEnabled());
        // Nothing is picked again: doc_path must have survived the failure. The file and its state
        // are unchanged, so the text must be the same.
        const run_outcome again = drive([&] { w.button2->click(); }, {click(QMessageBox::Ok)});
        QCOMPARE(again.seen.size(), size_t(1));
        QCOMPARE(again.seen[0].text, r.seen[0].text);
    }

    void file_larger_than_any_document_refused_unread() {
        // Sparse: costs no disk, and the window must not read it anyway.
        QFile big(doc(QStringLiteral("大 文件.docx")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that convert_file refuses, since it tests
        // for greater than; a file of exactly max_package_size would be read.
        QVERIFY(big.resize(static_cast<qint64>(docx::max_package_size) + 1));
        big.close();

        Windows w;
        pick(w, big.fileName());
        const run_outcome r = drive([&] { w.button2->click(); }, {click(QMessageBox::Ok)});
        QCOMPARE(r.seen.size(), size_t(1));
        QCOMPARE(r.seen[0].title, QStringLiteral("错误"));
        // This text comes from the window's own size check, which shares its message with the
        // converter's too_large result.
        QVERIFY2(r.seen[0].text.contains(QStringLiteral("太大")), qPrintable(r.seen[0].text));
        QCOMPARE(r.out, QByteArray());
        QVERIFY(big.remove());
    }

    void export_not_writable() {
        const QByteArray bytes = two_paragraphs(QStringLiteral("cannot land"));
        const docx::result expected = docx::convert(bytes.toStdString());
        QVERIFY2(expected.ok(), expected.error_message.c_str());
        QVERIFY(write_file(doc("报告.docx"), bytes));
        // A folder already has the export file's name.
        QVERIFY(QDir(docs_->path()).mkdir(QStringLiteral("报告_docx.html")));

        Windows w;
        pick(w, doc("报告.docx"));
        const QString out_path = QFileInfo(*w.doc_path).path() + QStringLiteral("/报告_docx.html");
        // Two boxes from one click: No answers the question, the export then fails, and Ok closes
        // the error box.
        const run_outcome r =
            drive([&] { w.button2->click(); }, {click(QMessageBox::No), click(QMessageBox::Ok)});
        QCOMPARE(r.seen.size(), size_t(2));
        QCOMPARE(r.seen[0].title, QStringLiteral("提示"));
        QCOMPARE(r.seen[1].title, QStringLiteral("错误"));
        QCOMPARE(r.seen[1].icon, QMessageBox::Warning);
        QVERIFY2(r.seen[1].text.contains(out_path), qPrintable(r.seen[1].text));
        // The target path is traced before the file is opened, so it appears even though nothing
        // could be written.
        QCOMPARE(r.out, QByteArray::fromStdString(expected.html) + "\n65536\n" + out_path.toUtf8() + "\n");
        // The folder in the way must still be a folder, neither replaced nor removed.
        QVERIFY(QFileInfo(out_path).isDir());
        QCOMPARE(tree(docs_->path()), (QStringList{QStringLiteral("报告.docx"), QStringLiteral("报告_docx.html")}));
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard_sentinel);
    }

    void export_keeps_field_edits_out() {
        const QByteArray bytes = two_paragraphs(QStringLiteral("chosen"));
        const docx::result expected = docx::convert(bytes.toStdString());
        QVERIFY2(expected.ok(), expected.error_message.c_str());
        QVERIFY(write_file(doc("chosen.docx"), bytes));
        QVERIFY(write_file(doc("edited.docx"), two_paragraphs(QStringLiteral("edited"))));

        Windows w;
        pick(w, doc("chosen.docx"));
        // Both documents exist and would convert, so a window that took its path from the field
        // would go through without an error; only the name and content of the export tell the two
        // apart.
        w.line->setText(doc("edited.docx"));
        drive([&] { w.button2->click(); }, {click(QMessageBox::No)});
        QCOMPARE(read_file(doc("chosen_docx.html")), as_text_file(QByteArray::fromStdString(expected.html)));
        QVERIFY(!QFileInfo::exists(doc("edited_docx.html")));
    }
};

// Creates one QApplication before the first test and keeps it until the last, which the windows,
// timers and clipboard here depend on.
QTEST_MAIN(tst_windows)
#include "tst_windows.moc"
