#include "fontsubstitutes.h"

#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace {
constexpr const char* kMsSansSerifClone = "/usr/share/wine/fonts/ms_sans_serif.ttf";
}

QString DefaultMsSansSerifClone() {
    return QString::fromLatin1(kMsSansSerifClone);
}

void InstallFontSubstitutes(const QString& msSansSerifClone) {
    const QString msSansSerif = QStringLiteral("MS Sans Serif");
    // Registered without asking whether the family exists: that question makes
    // Qt enumerate every installed font, which costs more start-up time than
    // all the rest of the window. Where a real "MS Sans Serif" is installed the
    // clone stands in with the same metrics.
    if (qGuiApp->devicePixelRatio() <= 1.0 && !msSansSerifClone.isEmpty() &&
        QFile::exists(msSansSerifClone)) {
        QFontDatabase::addApplicationFont(msSansSerifClone);
    }
    const QStringList arialMetrics{QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")};
    QFont::insertSubstitutions(msSansSerif, arialMetrics);
    QFont::insertSubstitutions(QStringLiteral("Arial"), arialMetrics);
}
