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
    installFromLocale(application, QStringLiteral("quenfold"), QStringLiteral(":/i18n"));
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
