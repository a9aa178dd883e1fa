// Redirects stdout or stderr at the file-descriptor level into a temporary
// file, so what the code under test writes with fwrite is seen byte for byte.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#define FDC_DUP _dup
#define FDC_DUP2 _dup2
#define FDC_FILENO _fileno
#define FDC_CLOSE _close
#define FDC_WRITE _write
#else
#include <unistd.h>
#define FDC_DUP dup
#define FDC_DUP2 dup2
#define FDC_FILENO fileno
#define FDC_CLOSE close
#define FDC_WRITE write
#endif

class fd_capture {
public:
    explicit fd_capture(FILE* stream) : stream_(stream) {
        std::fflush(stream_);
        // Not tmpfile(): on Windows it writes to the drive's root folder.
        sink_ = std::fopen(QFile::encodeName(dir_.filePath(QStringLiteral("captured"))).constData(), "w+b");
        if (!sink_) {
            text_ = "<fd_capture: cannot open its file>";
            return;
        }
        saved_ = FDC_DUP(FDC_FILENO(stream_));
        FDC_DUP2(FDC_FILENO(sink_), FDC_FILENO(stream_));
        if (stream_ == stdout) {
            // QtTest logs to stdout; keep its messages out of what is captured.
            current_ = this;
            previous_handler_ = qInstallMessageHandler(&fd_capture::to_saved);
        }
    }
    fd_capture(const fd_capture&) = delete;
    fd_capture& operator=(const fd_capture&) = delete;
    ~fd_capture() { finish(); }

    // Restores the stream and returns what was written to it meanwhile.
    QByteArray finish() {
        if (saved_ < 0) return text_;
        std::fflush(stream_);
        FDC_DUP2(saved_, FDC_FILENO(stream_));
        FDC_CLOSE(saved_);
        saved_ = -1;
        if (current_ == this) {
            qInstallMessageHandler(previous_handler_);
            current_ = nullptr;
        }
        std::rewind(sink_);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, sink_)) > 0) text_.append(buf, static_cast<int>(n));
        std::fclose(sink_);
        return text_;
    }

private:
    static void to_saved(QtMsgType, const QMessageLogContext&, const QString& msg) {
        const QByteArray line = "(during capture) " + msg.toLocal8Bit() + '\n';
        if (current_ && FDC_WRITE(current_->saved_, line.constData(), static_cast<unsigned>(line.size())) < 0) {
            // nowhere left to report it
        }
    }

    FILE* stream_;
    QTemporaryDir dir_;
    FILE* sink_ = nullptr;
    int saved_ = -1;
    QByteArray text_;
    static inline fd_capture* current_ = nullptr;
    static inline QtMessageHandler previous_handler_ = nullptr;
};
