#pragma once

#include <QJsonObject>
#include <QString>

class ServiceState;

// Fills a ServiceState from a seed document; the format is described in README.md.
class SeedLoader final
{
public:
    static bool apply(ServiceState &state, const QJsonObject &seed, QString *error);
    // Adds generated files and stores to an account: {"files": n, "vector_stores": n, "files_per_store": n,
    // "start_created_at": t, "purpose": p}.
    static void generate(ServiceState &state, const QString &key, const QJsonObject &plan);
};
