#include "startup.h"

#include "high_dpi.h"
#include "tools_png.h"
#include "windows.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

const char icon_name[] = "tools.png";

void report_icon_failure(const QString& reason) {
    const QByteArray line = QStringLiteral("word2html: cannot write %1 in %2 (%3); starting without the icon\n")
                                .arg(QLatin1String(icon_name), QDir::currentPath(), reason)
                                .toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

icon_status ensure_icon_file() {
    const QFileInfo existing{QLatin1String(icon_name)};
    // isSymLink too: a dangling link is still an entry, and writing would follow it.
    if (existing.exists() || existing.isSymLink()) return icon_status::present;

    const QByteArray png = QByteArray::fromBase64(QByteArray(tools_png::img));
    QFile file{QLatin1String(icon_name)};
    // NewOnly: never clobber something that appeared since the check.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        report_icon_failure(file.errorString());
        return icon_status::failed;
    }
    if (file.write(png) != png.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.remove();  // a half icon would block the next start from writing a whole one
        report_icon_failure(reason);
        return icon_status::failed;
    }
    file.close();
    return icon_status::written;
}

int run_app(int& argc, char** argv, const std::function<void(Windows&)>& started) {
    ensure_icon_file();
    ask_for_high_dpi_scaling();
    QApplication app(argc, argv);
    Windows window;
    if (started) started(window);
    return app.exec();
}
