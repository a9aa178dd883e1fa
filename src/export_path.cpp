/*
 * Works on the path text alone, so the document need not exist on disk.
 */
#include "export_path.h"

#include <QDir>
#include <QFileInfo>

QString export_path_for(const QString& doc_path) {
    const QFileInfo info(doc_path);
    QString name = info.fileName();
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QDir(info.path()).filePath(name + QStringLiteral(".html"));
}
