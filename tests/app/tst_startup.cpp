// Start-up: the icon file written before the application exists, and the
// program's life from first window to exit code.
#include "fd_capture.h"
#include "src/startup.h"
#include "src/tools_png.h"
#include "src/windows.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The expected icon bytes. Decoding is stricter here than in ensure_icon_file(): a character
// outside base64 gives an empty array instead of being skipped, so damage to the embedded text
// shows up in the comparisons.
QByteArray embedded_png() { return QByteArray::fromBase64(QByteArray(tools_png::img), QByteArray::AbortOnBase64DecodingErrors); }

// A file that cannot be opened reads as empty, just like an empty file.
QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads four bytes at `at`, highest first, as PNG stores its numbers: 00 00 00 C8 gives 200. The
// cast to quint8 comes first because char may be signed, and C8 would then widen to a negative
// number. The caller must make sure that at + 3 is inside the array.
quint32 be32(const QByteArray& b, int at) {
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) | (quint32(quint8(b[at + 2])) << 8) |
           quint32(quint8(b[at + 3]));
}

}  // namespace

// Each test runs in an empty temporary folder that is also the working directory, because
// ensure_icon_file() works on the relative name tools.png. No application object exists between
// tests: run_app builds its own QApplication, and Qt allows only one at a time, so a test that
// needs one makes it locally and lets it go before it returns.
class tst_startup : public QObject {
    Q_OBJECT

private:
    // Where the test program was started; cleanup() goes back there before the temporary folder is
    // deleted.
    QString start_dir_;
    std::unique_ptr<QTemporaryDir> dir_;

private slots:
    void initTestCase() { start_dir_ = QDir::currentPath(); }
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        QVERIFY(QDir::setCurrent(dir_->path()));
    }
    void cleanup() {
        // Must come before the reset: Windows does not delete a folder that is still a process's
        // working directory.
        QVERIFY(QDir::setCurrent(start_dir_));
        dir_.reset();
    }

    // The embedded picture: a 200x200 RGBA PNG, not interlaced, of the described tools.
    void embedded_icon() {
        const QByteArray png = embedded_png();
        QVERIFY(!QByteArray(tools_png::img).contains('\n'));
        QVERIFY(png.startsWith(QByteArray::fromHex("89504E470D0A1A0A")));
        // The 8-byte signature and the 4-byte chunk length come first, so the chunk type is at 12
        // and its data starts at 16. Width fills 16 to 19, height 20 to 23, then single bytes
        // follow: depth 24, colour type 25, compression 26, filter 27, interlace 28.
        QCOMPARE(png.mid(12, 4), QByteArray("IHDR"));
        QCOMPARE(be32(png, 16), 200u);  // width
        QCOMPARE(be32(png, 20), 200u);  // height
        QCOMPARE(int(png[24]), 8);      // bit depth
        QCOMPARE(int(png[25]), 6);      // colour type: RGBA
        QCOMPARE(int(png[28]), 0);      // interlace: none
        // The closing chunk is 12 bytes: a zero length, the type and its checksum. Finding it at
        // the very end rules out a cut-off picture and stray bytes after it.
        QVERIFY(png.endsWith(QByteArray::fromHex("0000000049454E44AE426082")));  // IEND

        QImage image;
        QVERIFY(image.loadFromData(png, "PNG"));
        QCOMPARE(image.size(), QSize(200, 200));
        QVERIFY(image.hasAlphaChannel());
        for (const QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 199), QPoint(199, 199)})
            QCOMPARE(image.pixelColor(corner).alpha(), 0);
        // Turquoise wrench lower left to upper right, beige handle upper left,
        // blue-violet blade lower right.
        auto hue_at = [&](int x, int y) {
            // Gives -1 for a pixel that is not fully opaque; hsvHue() gives -1 for greys as well.
            // Either way the value falls outside the ranges tested below.
            const QColor c = image.pixelColor(x, y);
            return c.alpha() == 255 ? c.hsvHue() : -1;
        };
        // Three pairs mirrored across the x = y diagonal, such as 75,125 and 125,75. The points
        // 66,157 and 43,134 lie on either side of the jaw opening at 50,150, and their mirror
        // images do the same at 150,50.
        for (const QPoint wrench : {QPoint(75, 125), QPoint(125, 75), QPoint(66, 157), QPoint(43, 134),
                                    QPoint(134, 43), QPoint(157, 66)}) {
            const int h = hue_at(wrench.x(), wrench.y());
            QVERIFY2(h >= 160 && h <= 190, qPrintable(QString::number(h)));
        }
        // Open jaws at both ends.
        QCOMPARE(image.pixelColor(50, 150).alpha(), 0);
        QCOMPARE(image.pixelColor(150, 50).alpha(), 0);
        const QColor handle = image.pixelColor(60, 60);
        // Hue alone would also accept a strong orange; high value with low saturation narrows it
        // to a pale beige.
        QVERIFY(handle.alpha() == 255 && handle.hsvHue() >= 25 && handle.hsvHue() <= 50 && handle.value() > 200 &&
                handle.hsvSaturation() < 110);
        for (const QPoint blade : {QPoint(130, 130), QPoint(145, 145)}) {
            const int h = hue_at(blade.x(), blade.y());
            QVERIFY2(h >= 240 && h <= 275, qPrintable(QString::number(h)));
        }
    }

    void icon_written_when_missing() {
        fd_capture err(stderr);
        const icon_status status = ensure_icon_file();
        // finish() gives stderr back before the comparison. An empty result means that
        // report_icon_failure did not run.
        QCOMPARE(err.finish(), QByteArray());
        QCOMPARE(status, icon_status::written);
        QCOMPARE(read_file(QStringLiteral("tools.png")), embedded_png());
        // Hidden entries are listed too, so a leftover helper file would be noticed.
        QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("tools.png")});

        // Second start: present, left as it is.
        const QDateTime written = QFileInfo(QStringLiteral("tools.png")).lastModified();
        // Leaves time for the clock to move on, so that a rewrite would show as a different
        // modification time.
        QThread::msleep(50);
        QCOMPARE(ensure_icon_file(), icon_status::present);
        QCOMPARE(QFileInfo(QStringLiteral("tools.png")).lastModified(), written);
        QCOMPARE(read_file(QStringLiteral("tools.png")), embedded_png());
    }

    void existing_entry_left_alone_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("other picture") << "file";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("folder") << "folder";
#ifndef Q_OS_WIN
        // On Windows QFile::link makes a .lnk shortcut, not a link that file access follows.
        QTest::newRow("dangling link") << "link";
#endif
    }
    void existing_entry_left_alone() {
        QFETCH(QString, kind);
        // The length is given because the text holds a NUL: 21 letters and spaces, the NUL and one
        // more byte make 23. Without it the array would end at the NUL.
        const QByteArray other = kind == "file" ? QByteArray("not the embedded icon\0\x01", 23) : QByteArray();
        if (kind == "folder") {
            QVERIFY(QDir().mkdir(QStringLiteral("tools.png")));
        } else if (kind == "link") {
            // The target's folder does not exist, so exists() is false for this entry and only
            // isSymLink() in ensure_icon_file() detects it.
            QVERIFY(QFile::link(QStringLiteral("nowhere/x.png"), QStringLiteral("tools.png")));
        } else {
            QFile f(QStringLiteral("tools.png"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(other), qint64(other.size()));
        }

        fd_capture err(stderr);
        const icon_status status = ensure_icon_file();
        QCOMPARE(err.finish(), QByteArray());
        QCOMPARE(status, icon_status::present);

        const QFileInfo after(QStringLiteral("tools.png"));
        if (kind == "folder") {
            QVERIFY(after.isDir());
            // The folder must also stay empty: nothing may be put inside it instead.
            QVERIFY(QDir(QStringLiteral("tools.png")).isEmpty());
        } else if (kind == "link") {
            QVERIFY(after.isSymLink());
            QVERIFY(!QFileInfo::exists(QStringLiteral("nowhere")));
        } else {
            QCOMPARE(read_file(QStringLiteral("tools.png")), other);
        }
    }

    void unwritable_directory_data() {
        QTest::addColumn<QString>("how");
#ifndef Q_OS_WIN
        // Left out on Windows, which refuses to remove the working directory of a running process.
        QTest::newRow("working folder deleted") << "deleted";
#endif
        QTest::newRow("read-only folder") << "read-only";
    }
    void unwritable_directory() {
        QFETCH(QString, how);
        const QString sub = dir_->filePath(QStringLiteral("cwd"));
        QVERIFY(QDir().mkdir(sub));
        QVERIFY(QDir::setCurrent(sub));
        if (how == "deleted") {
            QVERIFY(QDir().rmdir(sub));
        } else {
            // Reading and entering stay allowed, so the folder works as a working directory, but
            // new entries are refused.
            QVERIFY(QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner));
            QFile probe(sub + QStringLiteral("/probe"));
            // Tries a real write, since permission bits do not bind every user or system. If it
            // succeeds, the case cannot be set up; the probe and the permissions are undone first,
            // because QSKIP leaves the function.
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("permissions do not stop this user (root?) from writing");
            }
        }

        fd_capture err(stderr);
        const icon_status status = ensure_icon_file();
        const QByteArray said = err.finish();
        // Done before the checks, since a failing one returns at once and cleanup() should still
        // find a writable folder. In the deleted case there is nothing to change and the result is
        // ignored.
        QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QCOMPARE(status, icon_status::failed);
        QVERIFY(!QFileInfo::exists(sub + QStringLiteral("/tools.png")));
        // One newline, at the end, means exactly one line was reported.
        QVERIFY2(said.endsWith('\n') && said.count('\n') == 1, said.constData());
        QVERIFY2(said.contains("tools.png"), said.constData());
    }

    // run_app: icon first, then the window; closing it ends the program with 0,
    // and every argument goes to QApplication.
    void run_app_exits_zero() {
        // With the variable gone, the platform can only come from the arguments, which shows that
        // run_app passes them on.
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        qunsetenv("QT_QPA_PLATFORM");
        // The platform the test itself was given (offscreen in ctest, windows
        // under Wine with a static Qt, which has no other), passed as an argument.
        const QByteArray wanted = platform.isEmpty() ? QByteArray("offscreen") : platform;
        QByteArray a0("word2html"), a1("-platform"), a2(wanted);
        // The strings belong to the byte arrays, and QApplication keeps using argc and argv while
        // it lives, so they all stay in scope until run_app returns.
        char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
        int argc = 3;

        bool icon_before_window = false;
        QString title, platform_name;
        QStringList arguments;
        bool visible = false, has_icon = false;
        // The callback only records. A failing QVERIFY in here would leave just the callback,
        // before the close is scheduled, and the event loop would then run on without an end.
        const int code = run_app(argc, argv, [&](Windows& w) {
            icon_before_window = read_file(QStringLiteral("tools.png")) == embedded_png();
            title = w.windowTitle();
            visible = w.isVisible();
            has_icon = !w.windowIcon().pixmap(QSize(32, 32)).isNull();
            platform_name = QGuiApplication::platformName();
            arguments = QCoreApplication::arguments();
            // Queued, so it fires once the loop runs. Closing at once would ask the application to
            // quit before exec() has started, and that request would have no effect.
            QTimer::singleShot(0, qApp, &QApplication::closeAllWindows);
        });
        qputenv("QT_QPA_PLATFORM", platform);

        QCOMPARE(code, 0);
        QVERIFY(icon_before_window);
        QVERIFY(has_icon);
        QVERIFY(visible);
        QCOMPARE(title, QStringLiteral("word一键转html"));
        QCOMPARE(platform_name, QString::fromLatin1(wanted));
        // QApplication takes out the options it handles itself, so of the three arguments only the
        // program name is left.
        QCOMPARE(arguments, QStringList{QStringLiteral("word2html")});
        QCOMPARE(QCoreApplication::instance(), nullptr);
    }

    // High-DPI scaling is asked for before the application exists, so the
    // window grows with the screen's scale factor (here QT_SCALE_FACTOR, on
    // Windows the display's DPI, unrounded) and its texts keep their room.
    void scaled_window() {
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        qreal base = 0;  // the platform's own ratio, at 100 %
        // 1.0 has to come first, because it sets the base that later ratios are measured against.
        // With a base of 1, factor 1.5 must give ratio 1.5 and a 300-wide window 450 pixels.
        for (const qreal factor : {1.0, 1.5, 2.0}) {
            // Read while the application object is being built, so it is set before run_app, and
            // each factor gets an application of its own.
            qputenv("QT_SCALE_FACTOR", QByteArray::number(factor));
            QByteArray a0("word2html"), a1("-platform"), a2(platform.isEmpty() ? QByteArray("offscreen") : platform);
            char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
            int argc = 3;

            bool scaling_asked = false;
            // Starts at a value the check rejects, so the test cannot pass without the callback
            // having run.
            Qt::HighDpiScaleFactorRoundingPolicy rounding = Qt::HighDpiScaleFactorRoundingPolicy::Unset;
            qreal ratio = 0;
            QSize logical, device;
            QStringList clipped;
            run_app(argc, argv, [&](Windows& w) {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
                scaling_asked = QCoreApplication::testAttribute(Qt::AA_EnableHighDpiScaling);
#else
                scaling_asked = true;
#endif
                rounding = QGuiApplication::highDpiScaleFactorRoundingPolicy();
                ratio = w.devicePixelRatioF();
                logical = w.size();
                // grab() paints into a pixmap that is sized in real pixels, not in the window's
                // own units.
                device = w.grab().size();
                // A widget smaller than its size hint would cut off its text. The findings are
                // collected with their numbers and checked after the run.
                for (QWidget* part : QList<QWidget*>{w.label, w.button1, w.button2})
                    if (part->width() < part->sizeHint().width() || part->height() < part->sizeHint().height())
                        clipped << QStringLiteral("%1 in %2x%3, needs %4x%5")
                                       .arg(part->property("text").toString())
                                       .arg(part->width())
                                       .arg(part->height())
                                       .arg(part->sizeHint().width())
                                       .arg(part->sizeHint().height());
                QTimer::singleShot(0, qApp, &QApplication::closeAllWindows);
            });
            // Removed before the checks, so that a failure does not leave the scale set for later
            // tests.
            qunsetenv("QT_SCALE_FACTOR");
            if (factor == 1.0) base = ratio;

            const QByteArray at = QByteArray::number(factor) + ": ratio " + QByteArray::number(ratio);
            QVERIFY2(scaling_asked, at.constData());
            QCOMPARE(rounding, Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
            QVERIFY2(qAbs(ratio - factor * base) < 0.01, at.constData());
            // 300 wide in the application's own units, that many times more
            // pixels on the screen.
            QCOMPARE(logical.width(), 300);
            // One pixel of slack allows for rounding when a size is multiplied by the ratio.
            QVERIFY2(qAbs(device.width() - 300 * ratio) <= 1 && qAbs(device.height() - logical.height() * ratio) <= 1,
                     (at + " device " + QByteArray::number(device.width()) + "x" + QByteArray::number(device.height()))
                         .constData());
            QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
        }
    }

    // The built program: writes the icon into its working folder, traces
    // nothing and keeps running its window until stopped.
    void program_starts_data() {
        QTest::addColumn<bool>("folder_in_the_way");
        QTest::newRow("fresh folder") << false;
        QTest::newRow("tools.png is a folder") << true;
    }
    void program_starts() {
        QFETCH(bool, folder_in_the_way);
        if (folder_in_the_way) QVERIFY(QDir().mkdir(QStringLiteral("tools.png")));
        int argc = 1;
        QByteArray a0("tst_startup");
        char* argv[] = {a0.data(), nullptr};
        // Needed for applicationDirPath() and for running a QProcess. It opens no window and is
        // gone when the test returns.
        QCoreApplication app(argc, argv);

        QProcess program;
        program.setWorkingDirectory(dir_->path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        // Relative (cross-built) to this test's folder; an absolute path stays as it is.
        program.start(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral(WORD2HTML_BIN)),
                      QStringList());
        QVERIFY2(program.waitForStarted(10000), qPrintable(program.errorString()));

        if (folder_in_the_way) {
            // False means the time ran out with the program still running, which is the wanted
            // result.
            QVERIFY(!program.waitForFinished(1500));
            QVERIFY(QFileInfo(QStringLiteral("tools.png")).isDir());
        } else {
            // Polls, because the icon may be missing or half written at first; a partial file does
            // not compare equal and is read again.
            QTRY_VERIFY_WITH_TIMEOUT(read_file(QStringLiteral("tools.png")) == embedded_png(), 10000);
            QVERIFY(!program.waitForFinished(1500));
        }
        QCOMPARE(program.state(), QProcess::Running);
        program.kill();
        // Waiting for the end first means the output read below is complete.
        QVERIFY(program.waitForFinished(10000));
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
        // Qt may warn about the environment; the program itself says nothing.
        QVERIFY(!program.readAllStandardError().contains("word2html"));
    }
};

// Creates no application object, which leaves run_app and program_starts free to create theirs.
QTEST_APPLESS_MAIN(tst_startup)
#include "tst_startup.moc"
