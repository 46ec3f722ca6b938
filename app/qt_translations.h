#pragma once

class QCoreApplication;
class QLocale;
class QTranslator;

namespace horomi {

// Installs Qt's own translations for the locale into the application, so
// that the dialogs Qt provides (the printer settings, the file chooser and
// their messages) speak the user's language. The program's own texts are
// not translated. Returns the translator, owned by the application, or
// nullptr when none is installed for the locale: Qt's dialogs then stay in
// English.
QTranslator* installQtTranslations(QCoreApplication& application, const QLocale& locale);

}  // namespace horomi
