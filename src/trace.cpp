/*
 * Writes UTF-8 bytes plus a newline to stdout; the QString overload converts first.
 */
#include "trace.h"

#include <cstdio>

void trace_line(const QByteArray& utf8) {
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void trace_line(const QString& text) { trace_line(text.toUtf8()); }
