// One-line traces on standard output, flushed at once so a watching
// process sees them even if the program is killed later.
#pragma once

#include <QByteArray>
#include <QString>

void trace_line(const QByteArray& utf8);
void trace_line(const QString& text);
