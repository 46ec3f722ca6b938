/*
 * Loads Qt's qtbase catalogue for a locale and passes it to the application once both loading and
 * installing have succeeded.
 */
#include "app/qt_translations.h"

#include <memory>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace horomi {

QTranslator* installQtTranslations(QCoreApplication& application, const QLocale& locale) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator.get())) {
        // The unique_ptr deletes the translator on this path.
        return nullptr;
    }
    translator->setParent(&application);
    return translator.release();
}

}  // namespace horomi
