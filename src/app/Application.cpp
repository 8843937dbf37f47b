/*
 * Installs Qt's Russian base translations once per process. A static pointer remembers the
 * installed translator; a failed load deletes it and returns false, so a later call tries again.
 */
#include "app/Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool setUpApplication() {
    QApplication::setApplicationName(QStringLiteral("ebook"));
    // The user interface is Russian whatever the desktop's language.
    static QTranslator* qtTexts = nullptr;
    if (qtTexts) return true;
    auto* t = new QTranslator(qApp);
    if (!t->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                 QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QApplication::installTranslator(t);
    qtTexts = t;
    return true;
}
