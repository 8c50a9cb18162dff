#pragma once

#include <QMetaType>

// Which kind of file an identifier names; travels with ids into the add-to-store flow.
enum class FileType { profileFile, vectorFile, unknown };

Q_DECLARE_METATYPE(FileType)
