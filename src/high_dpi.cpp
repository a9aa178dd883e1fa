/*
 * Makes Qt settings that take effect only if set before the application object is constructed.
 */
#include "high_dpi.h"

#include <QGuiApplication>
#include <QtGlobal>

void ask_for_high_dpi_scaling() {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);  // always on in Qt 6
#endif
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}
