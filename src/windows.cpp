/*
 * Takes one document from choice to output. select_file stores the chosen path in doc_path;
 * convert_file later reads the file there, passes its bytes to docx::convert, traces the HTML and
 * puts it on the clipboard or in a file beside the document. Failures to read, convert or write
 * end in show_error and leave doc_path set, so a retry needs no new choice. The slots run on the
 * GUI thread, and a conversion blocks the window until it returns.
 */
#include "windows.h"

#include "docx/convert.h"
#include "export_path.h"
#include "trace.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <string_view>

namespace {

// Relative, so it is looked up in the working directory, where ensure_icon_file() puts it before
// run_app builds the window.
const QString icon_file = QStringLiteral("tools.png");

QString error_text(docx::error_kind kind) {
    switch (kind) {
        case docx::error_kind::legacy_doc:
            return QStringLiteral("这是 Word 95 或更早版本的文档，或者不是 Word 文档的 OLE 文件，无法直接转换。\n"
                                  "请用 Word 打开它，“另存为” .docx 格式后，再选择新文件转换。");
        case docx::error_kind::encrypted:
            return QStringLiteral("这个文档设置了打开密码，无法转换。\n"
                                  "请在 Word 中打开它，去掉密码并保存后，再重新转换。");
        case docx::error_kind::too_large:
            return QStringLiteral("这个文档太大或结构过于复杂，超出了转换的限制。\n"
                                  "请把它拆分成几个较小的文档后，再分别转换。");
        // These four share the general message below; with no default label, a compiler's switch
        // warning can point out a kind added later.
        case docx::error_kind::none:
        case docx::error_kind::not_a_zip:
        case docx::error_kind::no_main_document:
        case docx::error_kind::damaged:
            break;
    }
    return QStringLiteral("这个文件不是有效的 Word 文档，或者已经损坏，无法转换。\n"
                          "请确认选择的是 .docx 文件；如果文件已损坏，可以试着用 Word 打开并另存为新的 .docx 后再转换。");
}

}  // namespace

Windows::Windows()
    : layout(new QVBoxLayout),
      h_box(new QHBoxLayout),
      label(new QLabel),
      line(new QLineEdit),
      button1(new QPushButton),
      button2(new QPushButton),
      doc_path(std::nullopt),
      file_dialog(nullptr) {
    init_ui();
}

void Windows::init_ui() {
    resize(300, 100);
    setWindowTitle(QStringLiteral("word一键转html"));
    setWindowIcon(QIcon(icon_file));

    label->setText(QStringLiteral("请选择word文件"));
    layout->addWidget(label);
    layout->addWidget(line);

    button1->setText(QStringLiteral("选择文件"));
    connect(button1, &QPushButton::clicked, this, &Windows::select_file);
    h_box->addWidget(button1);

    button2->setText(QStringLiteral("开始转换"));
    connect(button2, &QPushButton::clicked, this, &Windows::convert_file);
    h_box->addWidget(button2);

    layout->addLayout(h_box);
    // The widgets were made without a parent; setLayout makes this window their parent, and so it
    // deletes them.
    setLayout(layout);
    show();
}

void Windows::select_file() {
    // The old dialog is a child of the window and would otherwise live as long as it does; on the
    // first call this deletes nullptr, which does nothing.
    delete file_dialog;
    file_dialog = new QFileDialog(this);
    file_dialog->resize(300, 300);
    file_dialog->setWindowIcon(QIcon(icon_file));

    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("选择文件"), QString(),
                                                        QStringLiteral("Word文件(*.docx , *.doc)"));
    // Cancel gives an empty string, and the earlier choice stays in force.
    if (chosen.isEmpty()) return;
    line->setText(chosen);
    doc_path = chosen;
}

void Windows::show_error(const QString& text) {
    // Plain text, so a path that looks like markup is shown as it is.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("错误"), text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void Windows::convert_file() {
    if (!doc_path) {
        QMessageBox::warning(this, QStringLiteral("错误"), QStringLiteral("亲，还没有选择word文件"));
        return;
    }
    const QString path = *doc_path;

    QFile doc(path);
    QByteArray bytes;
    bool too_large = false;
    if (doc.open(QIODevice::ReadOnly)) {
        // A file larger than any Word document is refused unread.
        too_large = static_cast<std::uint64_t>(doc.size()) > docx::max_package_size;
        if (!too_large) bytes = doc.readAll();
    }
    // Covers a failed open and also a read that broke off, whose partial bytes must not be
    // converted as if they were the whole document.
    if (!doc.isOpen() || doc.error() != QFileDevice::NoError) {
        show_error(QStringLiteral("无法读取文件：\n%1\n"
                                  "请确认文件仍在原处、没有被其他程序占用，然后重新选择文件。")
                       .arg(path));
        return;
    }
    doc.close();
    if (too_large) {
        show_error(error_text(docx::error_kind::too_large));
        return;
    }

    const docx::result result =
        docx::convert(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    // convert only borrowed these bytes and result.html is a string of its own, so they can be
    // freed before the HTML is copied.
    bytes.clear();
    if (!result.ok()) {
        show_error(error_text(result.error));
        return;
    }
    const QByteArray html = QByteArray::fromStdString(result.html);
    trace_line(html);

    const int answer = QMessageBox::warning(
        this, QStringLiteral("提示"),
        QStringLiteral("亲，文件已经给你转换好啦！<br>点击“Yes”即可将内容复制到剪辑版，点击“No”则导出到html文件"),
        QMessageBox::Yes | QMessageBox::No);
    trace_line(QByteArray::number(answer));

    // Escape ends up here too: No is the button that a Yes/No box takes for it. In the trace Yes
    // is 16384 and No is 65536.
    if (answer == QMessageBox::No) {
        const QString out_path = export_path_for(path);
        trace_line(out_path);
        // QSaveFile writes beside the target and renames on commit, so a failed
        // write leaves any earlier export whole; Text turns \n into CRLF on Windows.
        QSaveFile out(out_path);
        // The chain stops at the first failure, so commit() runs only after a complete write.
        const bool written = out.open(QIODevice::WriteOnly | QIODevice::Text) &&
                             out.write(html) == html.size() && out.commit();
        if (!written) {
            show_error(QStringLiteral("无法写入导出文件：\n%1\n"
                                      "请确认该位置可以写入（没有同名的文件夹、文件没有被其他程序打开），"
                                      "或者把文档复制到其他文件夹后再转换。")
                           .arg(out_path));
        }
        return;
    }
    QGuiApplication::clipboard()->setText(QString::fromUtf8(html));
}
