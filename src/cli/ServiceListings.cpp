/*
 * Lists files, vector stores or the files of one store to the end through CompleteListing,
 * gathering built entries in a shared Collected. pageDecoder decodes a response, builds each entry
 * into the page buffer and gives PagedListing the page's ids and cursors. keeper then copies only
 * the positions PagedListing kept into all and empties the buffer. finisher hands all, with an
 * Ending, to the caller. keeper relies on the buffer holding exactly the latest decoded page, in
 * the same order as its ids.
 */
#include "cli/ServiceListings.h"

#include "api/HttpClient.h"
#include "cli/CliSession.h"
#include "cli/CompleteListing.h"
#include "cli/Console.h"
#include "model/RecordBuilding.h"
#include "model/ResponseFormats.h"
#include "util/UrlEncoding.h"

#include <QCoreApplication>

#include <memory>

namespace {

// What one listing collects: the entries of the page just read, and those kept so far.
template <typename Entry> struct Collected
{
    // Entries of the latest decoded page, in the same order as the ids handed to the listing, so a
    // kept position indexes both.
    QList<Entry> page;
    // The entries kept across all pages so far, in the order they were kept.
    QList<Entry> all;
};

template <typename Entry> CompleteListing::Keep keeper(const std::shared_ptr<Collected<Entry>> &collected)
{
    return [collected](const QList<qsizetype> &positions) {
        // For a page with ids [a, b, c] where b was listed before, positions are [0, 2], and a and
        // c are appended.
        for (const qsizetype position : positions)
            collected->all.append(collected->page.at(position));
        // Clearing makes the next page's positions start again at zero.
        collected->page.clear();
    };
}

// Decodes one page with `decodePage`, keeps each entry made by `build` in the page just read and hands
// the page's ids and cursors to the listing.
template <typename Entry, typename DecodePage, typename Build>
auto pageDecoder(const std::shared_ptr<Collected<Entry>> &collected, DecodePage decodePage, Build build)
{
    return [collected, decodePage, build](const HttpResponse &response,
                                          PagedListing::Page *page) -> std::optional<ServiceError> {
        const auto decoded = decodePage(response.body);
        // A decode error is returned as is, before anything is added to the buffer or to the
        // page's ids.
        if (!decoded)
            return decoded.error();
        for (const auto &entry : decoded->data) {
            collected->page.append(build(entry));
            page->ids.append(entry.id);
        }
        page->firstId = decoded->firstId;
        page->lastId = decoded->lastId;
        page->hasMore = decoded->hasMore;
        return std::nullopt;
    };
}

template <typename Entry>
CompleteListing::Done finisher(const std::shared_ptr<Collected<Entry>> &collected,
                               std::function<void(const QList<Entry> &, const ServiceListings::Ending &)> done)
{
    return [collected, done = std::move(done)](const std::optional<ServiceError> &error, bool cutShort) {
        // After an error, the entries kept so far are still handed over along with it.
        done(collected->all, ServiceListings::Ending{error, cutShort});
    };
}

} // namespace

void ServiceListings::files(const CliSession &session, const QString &purpose, QObject *context, FilesDone done)
{
    QString url = session.baseUrl() + QStringLiteral("/v1/files");
    if (!purpose.isEmpty())
        url += QStringLiteral("?purpose=") + encodePathComponent(purpose);
    auto collected = std::make_shared<Collected<ProfileFile>>();
    const QUuid profileId = session.profile().id;
    auto decode = pageDecoder(collected, decodeProfileFilesResponse,
                              [profileId](const ProfileFileData &entry) { return buildProfileFile(entry, profileId); });
    CompleteListing::run(session.client(), url, session.profile().apiKey,
                         QStringLiteral("files for profile ") + session.profile().name, context, decode,
                         keeper(collected), finisher<ProfileFile>(collected, std::move(done)));
}

void ServiceListings::stores(const CliSession &session, QObject *context, StoresDone done)
{
    // Asks for up to 100 stores per page.
    const QString url = session.baseUrl() + QStringLiteral("/v1/vector_stores?limit=100");
    auto collected = std::make_shared<Collected<VectorStore>>();
    const ApiProfile profile = session.profile();
    auto decode = pageDecoder(collected, decodeVectorStoresResponse,
                              [profile](const StoreData &entry) { return buildVectorStore(entry, profile); });
    CompleteListing::run(session.client(), url, profile.apiKey,
                         QStringLiteral("vector stores for profile ") + profile.name, context, decode,
                         keeper(collected), finisher<VectorStore>(collected, std::move(done)));
}

void ServiceListings::storeFiles(const CliSession &session, const QString &storeId, const QString &status,
                                 QObject *context, StoreFilesDone done)
{
    QString url = session.baseUrl() + QStringLiteral("/v1/vector_stores/") + encodePathComponent(storeId) +
                  QStringLiteral("/files?limit=100");
    if (!status.isEmpty())
        url += QStringLiteral("&filter=") + encodePathComponent(status);
    auto collected = std::make_shared<Collected<VectorFile>>();
    auto decode = pageDecoder(collected, decodeVectorFilesResponse,
                              [storeId](const FileData &entry) { return buildVectorFile(entry, storeId); });
    CompleteListing::run(session.client(), url, session.profile().apiKey,
                         QStringLiteral("files of vector store ") + storeId, context, decode, keeper(collected),
                         finisher<VectorFile>(collected, std::move(done)));
}

void ServiceListings::warnIfCutShort(const Ending &ending)
{
    // This only prints a warning; the caller's exit status is left as it is.
    if (ending.cutShort)
        Console::message(QCoreApplication::translate("ServiceListings",
                                                     "The service kept paging past the listing's limits; the list may "
                                                     "be incomplete (--verbose tells why)."));
}
