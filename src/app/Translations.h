#pragma once

#include <QString>

class QCoreApplication;

// The catalogues the running application translates its texts with.
class Translations final
{
public:
    // Installs the catalogue named by QUENFOLD_TRANSLATION (a path to a .qm file, for tests and
    // translators) when set, else the application's catalogue for the user's locale from the resources
    // (the English one, with its plural forms, when there is none for it) and Qt's own qtbase catalogue
    // when the system has one. Returns false when QUENFOLD_TRANSLATION
    // names a file that cannot be loaded.
    static bool install(QCoreApplication &application);
    // Installs one catalogue file; false when it cannot be loaded.
    static bool installFile(QCoreApplication &application, const QString &qmPath);
};
