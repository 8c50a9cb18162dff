#pragma once

#include "LogCapture.h"
#include "ProfileTestEnvironment.h"
#include "TestServer.h"
#include "viewmodel/ViewModel.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

// A view model in its own profile environment, speaking to its own quenfold-testserver.
class ServiceFixture final
{
public:
    explicit ServiceFixture(const QJsonObject &seed = {});
    ServiceFixture(const ServiceFixture &) = delete;
    ServiceFixture &operator=(const ServiceFixture &) = delete;

    bool isReady() const;
    QString errorString() const;

    // Adds a profile to the view model's list (not persisted); the base URL defaults to the server's.
    ApiProfile addProfile(const QString &name, const QString &apiKey, const QString &baseUrl = QString());
    // Selects the profile; the view model's pipeline takes its key and base URL.
    void select(const ApiProfile &profile);
    // Makes `storeId` the selected store, as the sidebar does (which lists its files).
    void selectStore(const QString &storeId, const ApiProfile &profile);

    // Service requests of the record, leaving out the server's control routes.
    QList<TestServer::Request> requests();
    // The requests of the record that change something (all but GETs), each as "METHOD path", followed
    // by the "file_id" of its JSON body when it has one; sorted.
    QStringList changesSent();

    TestServer server;
    ProfileTestEnvironment env;
    std::unique_ptr<ViewModel> vm;
};
