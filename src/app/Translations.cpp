#include "app/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

bool installFromLocale(QCoreApplication &application, const QString &name, const QString &directory)
{
    auto *translator = new QTranslator(&application);
    if (!translator->load(QLocale(), name, QStringLiteral("_"), directory)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace

bool Translations::install(QCoreApplication &application)
{
    const QString chosen = qEnvironmentVariable("QUENFOLD_TRANSLATION");
    if (!chosen.isEmpty())
        return installFile(application, chosen);
    installFromLocale(application, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // The texts are written in English, and the English catalogue holds their plural forms ("1 file",
    // "2 files"); a language with no catalogue of its own reads them from it rather than as "2 file(s)".
    if (!installFromLocale(application, QStringLiteral("quenfold"), QStringLiteral(":/i18n")))
        installFile(application, QStringLiteral(":/i18n/quenfold_en.qm"));
    return true;
}

bool Translations::installFile(QCoreApplication &application, const QString &qmPath)
{
    auto *translator = new QTranslator(&application);
    if (!translator->load(qmPath)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
