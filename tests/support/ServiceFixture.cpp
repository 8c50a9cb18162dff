/*
 * Builds a test server from the seed, a private profile environment, and a view model configured
 * from that environment. The helpers change the view model's profile list and selection directly,
 * and read back the requests the server recorded, either whole or condensed into sorted lines
 * describing the changes that were sent.
 */
#include "ServiceFixture.h"

#include <QJsonDocument>

ServiceFixture::ServiceFixture(const QJsonObject &seed) : server(seed)
{
    ViewModelConfig config = env.config();
    vm = std::make_unique<ViewModel>(config);
}

bool ServiceFixture::isReady() const
{
    // Ready means the server started, printed its URL and took its seed, and that no control call
    // has failed since, because a failure sets its error string.
    return server.isRunning() && server.errorString().isEmpty();
}

QString ServiceFixture::errorString() const
{
    return server.errorString();
}

ApiProfile ServiceFixture::addProfile(const QString &name, const QString &apiKey, const QString &baseUrl)
{
    // A null baseUrl means the server's own; an empty but non-null one is kept as given.
    const ApiProfile profile = ApiProfile::create(name, apiKey, baseUrl.isNull() ? server.baseUrlText() : baseUrl);
    // Copies the whole list, appends to it and sets it back, so profiles added earlier stay.
    QList<ApiProfile> profiles = vm->profiles();
    profiles.append(profile);
    vm->setProfiles(profiles);
    return profile;
}

void ServiceFixture::select(const ApiProfile &profile)
{
    vm->setSelectedProfileId(profile.id);
}

void ServiceFixture::selectStore(const QString &storeId, const ApiProfile &profile)
{
    VectorStore store;
    store.id = storeId;
    store.profileId = profile.id;
    store.profileName = profile.name;
    vm->setSelectedVectorStore(store);
}

QList<TestServer::Request> ServiceFixture::requests()
{
    return server.requests();
}

QStringList ServiceFixture::changesSent()
{
    QStringList sent;
    // A DELETE to /x with no JSON body gives "DELETE /x"; a POST whose body holds "file_id": "f1"
    // gives "POST /path f1". Sorting makes the order of the requests irrelevant.
    for (const TestServer::Request &request : requests()) {
        if (request.method == QLatin1String("GET"))
            continue;
        QString line = request.method + QLatin1Char(' ') + request.path;
        const QString fileId =
            QJsonDocument::fromJson(request.body).object().value(QLatin1String("file_id")).toString();
        if (!fileId.isEmpty())
            line += QLatin1Char(' ') + fileId;
        sent.append(line);
    }
    sent.sort();
    return sent;
}
