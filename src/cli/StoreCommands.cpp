/*
 * Carries out the "stores" subcommand named by the second word of the command line. Each action
 * reads its arguments and options from the session, starts one asynchronous request and prints the
 * outcome through Console before calling finish with an exit status. Listings go through
 * ServiceListings, adding files runs an AddToStoreBatch kept in m_add whose ended signal leads to
 * addEnded, and creating, renaming, deleting and searching use one StoreOperations object built on
 * first use. finish hands the status to the finished callback at most once, however many times it
 * is reached.
 */
#include "cli/StoreCommands.h"

#include "cli/CliSession.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/IdInput.h"
#include "cli/RecordLines.h"
#include "cli/ServiceListings.h"
#include "model/RecordBuilding.h"
#include "viewmodel/AddToStoreBatch.h"
#include "viewmodel/StoreOperations.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

// The values --status accepts in files(), built once on first call; the same list, joined with
// spaces, is shown in the message that refuses any other value.
const QStringList &storeFileStatuses()
{
    static const QStringList statuses{QStringLiteral("in_progress"), QStringLiteral("completed"),
                                      QStringLiteral("failed"), QStringLiteral("cancelled")};
    return statuses;
}

} // namespace

StoreCommands::StoreCommands(CliSession &session, Finished finished, QObject *parent)
    : QObject(parent), m_session(session), m_finished(std::move(finished))
{}

StoreCommands::~StoreCommands() = default;

StoreOperations &StoreCommands::operations()
{
    // Built from the session's client and the profile's base URL and key on the first action that
    // needs it; later calls return the same instance, so the progress connections made in remove
    // stay on the object that does the deleting.
    if (!m_operations)
        m_operations = std::make_unique<StoreOperations>(m_session.client(), m_session.profile().baseUrl,
                                                         m_session.profile().apiKey);
    return *m_operations;
}

void StoreCommands::start()
{
    // value(1) gives an empty string when the command has only one word, and an empty string
    // matches none of the names below.
    const QString action = m_session.commandLine().command.value(1);
    if (action == QLatin1String("list"))
        list();
    else if (action == QLatin1String("files"))
        files();
    else if (action == QLatin1String("add"))
        add();
    else if (action == QLatin1String("create"))
        create();
    else if (action == QLatin1String("rename"))
        rename();
    else if (action == QLatin1String("delete"))
        remove();
    else if (action == QLatin1String("search"))
        search();
}

void StoreCommands::finish(int exitStatus)
{
    Console::progress(QString());
    // Moving the callback into a local and clearing the member before calling it means a second
    // finish finds m_finished empty and does nothing.
    if (m_finished) {
        Finished finished = std::move(m_finished);
        m_finished = nullptr;
        finished(exitStatus);
    }
}

void StoreCommands::list()
{
    // An error ends with the service's description and a failed status; otherwise each store is
    // printed as one record, in JSON or plain form as --json asks.
    ServiceListings::stores(
        m_session, this, [this](const QList<VectorStore> &stores, const ServiceListings::Ending &ending) {
            if (ending.error) {
                Console::message(tr("Could not list the vector stores: %1").arg(ending.error->description));
                finish(ExitStatus::failed);
                return;
            }
            for (const VectorStore &store : stores)
                Console::data(RecordLines::store(store, m_session.commandLine().json));
            // A listing ended by a paging limit still exits with success; only the warning marks
            // it, so standard output carries nothing but records.
            ServiceListings::warnIfCutShort(ending);
            finish(ExitStatus::success);
        });
}

void StoreCommands::files()
{
    const CommandLine &commandLine = m_session.commandLine();
    const QString status = commandLine.value(QStringLiteral("status"));
    // An empty status means no filter; any other value outside the four is a usage error before a
    // request is sent, e.g. "--status done" prints "Unknown status 'done'; use one of: in_progress
    // completed failed cancelled".
    if (!status.isEmpty() && !storeFileStatuses().contains(status)) {
        Console::message(tr("Unknown status '%1'; use one of: %2").arg(status, storeFileStatuses().join(u' ')));
        finish(ExitStatus::usage);
        return;
    }
    // constFirst needs at least one positional argument; the id is captured by value so the error
    // message can name the store after this method has returned.
    const QString storeId = commandLine.arguments.constFirst();
    ServiceListings::storeFiles(
        m_session, storeId, status, this,
        [this, storeId](const QList<VectorFile> &files, const ServiceListings::Ending &ending) {
            if (ending.error) {
                Console::message(
                    tr("Could not list the files of vector store %1: %2").arg(storeId, ending.error->description));
                finish(ExitStatus::failed);
                return;
            }
            for (const VectorFile &file : files)
                Console::data(RecordLines::storeFile(file, m_session.commandLine().json));
            ServiceListings::warnIfCutShort(ending);
            finish(ExitStatus::success);
        });
}

void StoreCommands::add()
{
    const CommandLine &commandLine = m_session.commandLine();
    const QString storeId = commandLine.arguments.constFirst();
    QStringList ids;
    bool fromInput = false;
    QString problem;
    // Every argument after the store id goes to IdInput::read; when it refuses them, its problem
    // text is printed and the exit status is a usage error.
    if (!IdInput::read(commandLine.arguments.mid(1), &ids, &fromInput, &problem)) {
        Console::message(problem);
        finish(ExitStatus::usage);
        return;
    }
    // No ids is not an error: nothing is sent, no batch is made and addEnded never runs.
    if (ids.isEmpty()) {
        Console::message(tr("No file ids given; nothing added."));
        finish(ExitStatus::success);
        return;
    }
    // The batch is given the store id as both its id and its name, with the session profile's id
    // and name.
    VectorStore store;
    store.id = storeId;
    store.name = storeId;
    store.profileId = m_session.profile().id;
    store.profileName = m_session.profile().name;
    // The batch is held in m_add so it lives until ended fires and addEnded can read its counts;
    // connecting before start() means no ended emission from start onward is missed.
    m_add = std::make_unique<AddToStoreBatch>(m_session.viewModel(), ids, FileType::profileFile, store);
    connect(m_add.get(), &AddToStoreBatch::ended, this, &StoreCommands::addEnded);
    m_add->start();
}

void StoreCommands::addEnded()
{
    const QLocale locale;
    // With 3 ids of which 2 succeed this prints "Added 2 of 3 file(s) to vector store <id>.", then
    // "1 file(s) could not be added:" and one indented "id: reason" line, and exits failed; counts
    // are formatted in the default locale.
    Console::message(tr("Added %1 of %2 file(s) to vector store %3.")
                         .arg(locale.toString(m_add->succeeded()), locale.toString(m_add->size()), m_add->store().id));
    if (m_add->failures().isEmpty()) {
        finish(ExitStatus::success);
        return;
    }
    Console::message(tr("%1 file(s) could not be added:").arg(locale.toString(m_add->failures().size())));
    for (const BatchFailure &failure : m_add->failures())
        Console::note(QStringLiteral("  ") + failure.id + QStringLiteral(": ") +
                      RecordLines::plainText(failure.reason));
    finish(ExitStatus::failed);
}

void StoreCommands::create()
{
    const CommandLine &commandLine = m_session.commandLine();
    QStringList fileIds;
    QString problem;
    // The ids come from the repeated --file option; a problem reported by IdInput::fromLines is a
    // usage error and no request is sent.
    if (!IdInput::fromLines(commandLine.values(QStringLiteral("file")), &fileIds, &problem)) {
        Console::message(problem);
        finish(ExitStatus::usage);
        return;
    }
    operations().createStore(
        commandLine.arguments.constFirst(), fileIds, 0, [this](const OperationResult<StoreData> &result) {
            if (!result.ok()) {
                Console::message(
                    tr("Could not create the vector store: %1").arg(RecordLines::plainText(result.failure.message)));
                finish(ExitStatus::failed);
                return;
            }
            // The store the service returned is converted with the session's profile and printed
            // in the same record form list uses.
            Console::data(
                RecordLines::store(buildVectorStore(*result.value, m_session.profile()), m_session.commandLine().json));
            finish(ExitStatus::success);
        });
}

void StoreCommands::rename()
{
    const CommandLine &commandLine = m_session.commandLine();
    // rename needs two positional arguments, the store id and the new name, read with at(0) and
    // at(1).
    const QString storeId = commandLine.arguments.at(0);
    operations().renameStore(
        storeId, commandLine.arguments.at(1), [this, storeId](const OperationResult<StoreData> &result) {
            if (!result.ok()) {
                Console::message(tr("Could not rename vector store %1: %2")
                                     .arg(storeId, RecordLines::plainText(result.failure.message)));
                finish(ExitStatus::failed);
                return;
            }
            Console::data(
                RecordLines::store(buildVectorStore(*result.value, m_session.profile()), m_session.commandLine().json));
            finish(ExitStatus::success);
        });
}

void StoreCommands::remove()
{
    const CommandLine &commandLine = m_session.commandLine();
    const QString storeId = commandLine.arguments.constFirst();
    const bool withFiles = commandLine.isSet(QStringLiteral("with-files"));
    // The question is asked only without --yes and when both standard error and standard input are
    // terminals; otherwise the deletion goes ahead unasked. No answer and "no" both end with
    // "Nothing deleted." and success.
    if (!commandLine.isSet(QStringLiteral("yes")) && Console::isErrorTerminal() && Console::isInputTerminal()) {
        const QString question = withFiles ? tr("Delete vector store %1 and its files from profile '%2'?")
                                           : tr("Delete vector store %1 from profile '%2'?");
        const std::optional<bool> answer =
            Console::confirm(question.arg(storeId, m_session.profile().name), Console::isInputTerminal());
        if (!answer || !*answer) {
            Console::message(tr("Nothing deleted."));
            finish(ExitStatus::success);
            return;
        }
    }
    StoreOperations &operations = this->operations();
    // Both progress signals replace the progress line with locale-formatted counts; this as
    // context drops the connections when the command object goes away.
    connect(&operations, &StoreOperations::listingProgress, this, [](int listed, int count) {
        Console::progress(
            tr("Listing the stores' files: %1 of %2").arg(QLocale().toString(listed), QLocale().toString(count)));
    });
    connect(&operations, &StoreOperations::deletionProgress, this, [](int done, int total) {
        Console::progress(tr("Deleting files: %1 of %2").arg(QLocale().toString(done), QLocale().toString(total)));
    });
    operations.deleteStore(storeId, withFiles, [this, storeId, withFiles](const StoreDeletionOutcome &outcome) {
        const QLocale locale;
        // The ids of files that could not be deleted are sorted so the text report lists them in
        // id order.
        QStringList failed = outcome.failedFiles.keys();
        failed.sort();
        // With --json one compact object goes out as data, e.g.
        // {"id":"<id>","deleted":true,"deleted_files":2,"kept_files":1,"failed_files":{}}, and the
        // messages below still follow it.
        if (m_session.commandLine().json) {
            QJsonObject failures;
            for (const QString &id : std::as_const(failed))
                failures.insert(id, outcome.failedFiles.value(id));
            Console::data(QString::fromUtf8(
                QJsonDocument(QJsonObject{{QStringLiteral("id"), storeId},
                                          {QStringLiteral("deleted"), outcome.storeDeleted},
                                          {QStringLiteral("deleted_files"), int(outcome.deletedFiles.size())},
                                          {QStringLiteral("kept_files"), outcome.keptFiles},
                                          {QStringLiteral("failed_files"), failures}})
                    .toJson(QJsonDocument::Compact)));
        }
        // File counts are reported only when --with-files was given.
        if (withFiles)
            Console::message(
                tr("Deleted %1 file(s); %2 kept because another store holds them.")
                    .arg(locale.toString(outcome.deletedFiles.size()), locale.toString(outcome.keptFiles)));
        if (!failed.isEmpty()) {
            Console::message(tr("%1 file(s) could not be deleted:").arg(locale.toString(failed.size())));
            for (const QString &id : std::as_const(failed))
                Console::note(QStringLiteral("  ") + id + QStringLiteral(": ") +
                              RecordLines::plainText(outcome.failedFiles.value(id)));
        }
        // A store left undeleted exits failed even when files were deleted; a deleted store with
        // any failed file also exits failed, after "Deleted vector store" is printed.
        if (!outcome.storeDeleted) {
            Console::message(tr("Vector store %1 was not deleted: %2")
                                 .arg(storeId, RecordLines::plainText(outcome.failure.message)));
            finish(ExitStatus::failed);
            return;
        }
        Console::message(tr("Deleted vector store %1.").arg(storeId));
        finish(failed.isEmpty() ? ExitStatus::success : ExitStatus::failed);
    });
}

void StoreCommands::search()
{
    const CommandLine &commandLine = m_session.commandLine();
    // Without --max ten hits are asked for; a given --max must parse as an integer from 1 to 50,
    // so "--max 0" and "--max ten" are both usage errors before any request.
    int maxResults = 10;
    if (commandLine.isSet(QStringLiteral("max"))) {
        bool ok = false;
        maxResults = commandLine.value(QStringLiteral("max")).toInt(&ok);
        if (!ok || maxResults < 1 || maxResults > 50) {
            Console::message(tr("--max takes a number from 1 to 50."));
            finish(ExitStatus::usage);
            return;
        }
    }
    const QString storeId = commandLine.arguments.at(0);
    operations().searchStore(
        storeId, commandLine.arguments.at(1), maxResults, false, std::nullopt,
        [this, storeId](const OperationResult<SearchResultsPage> &result) {
            if (!result.ok()) {
                Console::message(tr("Could not search vector store %1: %2")
                                     .arg(storeId, RecordLines::plainText(result.failure.message)));
                finish(ExitStatus::failed);
                return;
            }
            for (const SearchHit &hit : result.value->hits) {
                // In JSON each hit is one compact object with all its chunks; the plain form is
                // one tab-separated line of file id, filename, score and best chunk.
                if (m_session.commandLine().json) {
                    Console::data(QString::fromUtf8(
                        QJsonDocument(
                            QJsonObject{{QStringLiteral("file_id"), hit.fileId},
                                        {QStringLiteral("filename"), hit.filename},
                                        {QStringLiteral("score"), hit.score},
                                        {QStringLiteral("attributes"), QJsonObject::fromVariantMap(hit.attributes)},
                                        {QStringLiteral("chunks"), QJsonArray::fromStringList(hit.chunks)}})
                            .toJson(QJsonDocument::Compact)));
                    continue;
                }
                // The first chunk has its white-space runs collapsed and is cut to 200 characters
                // below; a hit with no chunks gets an empty last field, and a score of 0.8765
                // prints as 0.877 with the locale's decimal sign.
                const QString best = hit.chunks.isEmpty() ? QString() : hit.chunks.constFirst().simplified();
                Console::data(QStringList{RecordLines::plainText(hit.fileId), RecordLines::plainText(hit.filename),
                                          QLocale().toString(hit.score, 'f', 3), RecordLines::plainText(best.left(200))}
                                  .join(u'\t'));
            }
            // A search with no hits prints nothing and still exits with success.
            finish(ExitStatus::success);
        });
}
