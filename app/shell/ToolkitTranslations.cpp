/*
 * Forces the Japanese locale and installs Qt's Japanese catalogue into the application.
 */
#include "ToolkitTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool LoadToolkitTranslations(QCoreApplication& application) {
    // This must come before QLocale() below, which then means Japanese.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    // qt_ja is the catalogue that brings in the modules' own (qtbase_ja, ...).
    auto* translator = new QTranslator(&application);
    if (!translator->load(QLocale(), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // A failed load leaves no empty translator parented to the application.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
