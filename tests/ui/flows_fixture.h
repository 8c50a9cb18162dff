#pragma once

// Shared set-up of the flow tests: a view model in its own profile environment speaking to its own
// quenfold-testserver, and the flows attached to a plain host widget standing in for the table.

#include "ServiceFixture.h"
#include "ui/browser/flows/BatchDeleteFlow.h"
#include "ui/browser/flows/FileBrowserFlows.h"
#include "viewmodel/ViewModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <memory>

inline const QString kFlowsKey = QStringLiteral("sk-flows-main");

// An account holding `fileCount` generated files (and `storeCount` empty stores).
inline QJsonObject generatedAccountSeed(int fileCount, int storeCount = 0)
{
    QJsonObject generate{{QStringLiteral("files"), fileCount}};
    if (storeCount > 0) {
        generate.insert(QStringLiteral("vector_stores"), storeCount);
        generate.insert(QStringLiteral("files_per_store"), 0);
    }
    return QJsonObject{{QStringLiteral("accounts"), QJsonArray{QJsonObject{{QStringLiteral("key"), kFlowsKey},
                                                                           {QStringLiteral("generate"), generate}}}}};
}

class FlowsBench final
{
public:
    explicit FlowsBench(const QJsonObject &seed) : fixture(seed)
    {
        host.resize(800, 600);
        flows = new FileBrowserFlows(*fixture.vm, &host);
        flows->batchDelete().setSelectionProvider([this] { return selection; });
        if (fixture.isReady()) {
            profile = fixture.addProfile(QStringLiteral("Main"), kFlowsKey);
            fixture.select(profile);
        }
    }

    // The server runs and the selected profile's key is the one the requests will carry.
    bool waitUntilReady()
    {
        if (!fixture.isReady())
            return false;
        return QTest::qWaitFor([this] { return fixture.vm->apiKey() == kFlowsKey; }, 5000);
    }

    QStringList accountFileIds(const QString &key = kFlowsKey)
    {
        QStringList ids;
        const QJsonArray files = fixture.server.accountState(key).value(QStringLiteral("files")).toArray();
        for (const QJsonValue &file : files)
            ids.append(file.toObject().value(QStringLiteral("id")).toString());
        return ids;
    }

    QList<TestServer::Request> requestsWithMethod(const QString &method)
    {
        QList<TestServer::Request> matching;
        for (const TestServer::Request &request : fixture.requests()) {
            if (request.method == method)
                matching.append(request);
        }
        return matching;
    }

    ServiceFixture fixture;
    ApiProfile profile;
    QWidget host;
    FileBrowserFlows *flows = nullptr; // owned by host
    QSet<QString> selection;
};
