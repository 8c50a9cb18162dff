/*
 * Runs the files subcommands, chosen by the word after the command name, and ends each through
 * finish, which clears progress and calls the finished callback at most once. list can first
 * gather the ids of files attached to every vector store, one store after another, then lists and
 * filters the profile's files. remove reads ids, handles dry runs and confirmation, then drives a
 * DeleteBatchRunner whose signals draw progress and trigger the report. upload checks the paths,
 * builds an UploadBatch for the profile or for a store, draws a progress bar, then prints the new
 * ids and any failures. Records go to standard output; summaries and failures go to standard
 * error.
 */
#include "cli/FileCommands.h"

#include "cli/CliSession.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/IdInput.h"
#include "cli/RecordLines.h"
#include "cli/ServiceListings.h"
#include "util/ByteSize.h"
#include "viewmodel/DeleteBatchRunner.h"
#include "viewmodel/UploadBatch.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimer>

namespace {

QString listingFailed(const QString &what, const ServiceListings::Ending &ending)
{
    // Callers reach this only when ending.error is set, since the error is dereferenced.
    return FileCommands::tr("Could not list %1: %2").arg(what, ending.error->description);
}

} // namespace

FileCommands::FileCommands(CliSession &session, Finished finished, QObject *parent)
    : QObject(parent), m_session(session), m_finished(std::move(finished))
{}

FileCommands::~FileCommands() = default;

void FileCommands::start()
{
    const QString action = m_session.commandLine().command.value(1);
    if (action == QLatin1String("list"))
        list();
    else if (action == QLatin1String("delete"))
        remove();
    else if (action == QLatin1String("upload"))
        upload();
}

void FileCommands::finish(int exitStatus)
{
    // Clears any progress line first, so nothing printed afterwards lands on a half-drawn bar.
    Console::progress(QString());
    if (m_finished) {
        Finished finished = std::move(m_finished);
        m_finished = nullptr;
        finished(exitStatus);
    }
}

void FileCommands::list()
{
    if (!m_session.commandLine().isSet(QStringLiteral("not-in-any-store"))) {
        // An empty set excludes nothing, so every profile file that passes the filter is listed.
        listFiles({});
        return;
    }
    // Every store's files first: a file attached to any of them is left out.
    ServiceListings::stores(m_session, this,
                            [this](const QList<VectorStore> &stores, const ServiceListings::Ending &ending) {
                                if (ending.error) {
                                    Console::message(listingFailed(tr("the vector stores"), ending));
                                    finish(ExitStatus::failed);
                                    return;
                                }
                                ServiceListings::warnIfCutShort(ending);
                                QStringList ids;
                                for (const VectorStore &store : stores)
                                    ids.append(store.id);
                                // One shared set is passed along, so each store's callback adds to
                                // the same collection.
                                listStoreFiles(ids, std::make_shared<QSet<QString>>());
                            });
}

void FileCommands::listStoreFiles(const QStringList &storeIds, const std::shared_ptr<QSet<QString>> &attached)
{
    // Stores are listed one at a time, and each next request is started only from the previous
    // callback. For stores [a, b], a is listed, then b, then the profile's files. With no stores
    // at all, nothing is excluded.
    if (storeIds.isEmpty()) {
        listFiles(*attached);
        return;
    }
    const QString storeId = storeIds.constFirst();
    ServiceListings::storeFiles(
        m_session, storeId, QString(), this,
        [this, storeIds, attached, storeId](const QList<VectorFile> &files, const ServiceListings::Ending &ending) {
            // A failure on any store stops the whole command with the failed status, and no files
            // are printed.
            if (ending.error) {
                Console::message(listingFailed(tr("the files of vector store %1").arg(storeId), ending));
                finish(ExitStatus::failed);
                return;
            }
            ServiceListings::warnIfCutShort(ending);
            for (const VectorFile &file : files)
                attached->insert(file.id);
            listStoreFiles(storeIds.mid(1), attached);
        });
}

void FileCommands::listFiles(const QSet<QString> &attached)
{
    const CommandLine &commandLine = m_session.commandLine();
    const QString filter = commandLine.value(QStringLiteral("filter"));
    ServiceListings::files(m_session, commandLine.value(QStringLiteral("purpose")), this,
                           [this, attached, filter, json = commandLine.json](const QList<ProfileFile> &files,
                                                                             const ServiceListings::Ending &ending) {
                               if (ending.error) {
                                   Console::message(listingFailed(tr("the files"), ending));
                                   finish(ExitStatus::failed);
                                   return;
                               }
                               ServiceListings::warnIfCutShort(ending);
                               for (const ProfileFile &file : files) {
                                   if (attached.contains(file.id))
                                       continue;
                                   // The filter is a case-insensitive substring match on name or
                                   // id; "rep" matches "Report.pdf". An empty filter matches every
                                   // file.
                                   if (!filter.isEmpty() && !file.name.contains(filter, Qt::CaseInsensitive) &&
                                       !file.id.contains(filter, Qt::CaseInsensitive))
                                       continue;
                                   Console::data(RecordLines::file(file, json));
                               }
                               // A listing that was cut short is only warned about; the status
                               // stays success.
                               finish(ExitStatus::success);
                           });
}

void FileCommands::remove()
{
    const CommandLine &commandLine = m_session.commandLine();
    QStringList ids;
    bool fromInput = false;
    QString problem;
    if (!IdInput::read(commandLine.arguments, &ids, &fromInput, &problem)) {
        Console::message(problem);
        finish(ExitStatus::usage);
        return;
    }
    const QLocale locale;
    // A dry run prints the deduplicated ids without contacting the service. In JSON mode each id
    // is wrapped as {"id": …}.
    if (commandLine.isSet(QStringLiteral("dry-run"))) {
        for (const QString &id : std::as_const(ids))
            Console::data(
                commandLine.json
                    ? QString::fromUtf8(
                          QJsonDocument(QJsonObject{{QStringLiteral("id"), id}}).toJson(QJsonDocument::Compact))
                    : id);
        Console::message(tr("Would delete %1 file(s) from profile '%2' (dry run).")
                             .arg(locale.toString(ids.size()), m_session.profile().name));
        finish(ExitStatus::success);
        return;
    }
    if (ids.isEmpty()) {
        Console::message(tr("No ids given; nothing deleted."));
        finish(ExitStatus::success);
        return;
    }
    // Asks only without --yes and when standard error is a terminal, and either standard input is
    // a terminal or the ids came through "-". In that second case the answer comes from /dev/tty.
    // With ids given as arguments and standard input not a terminal, nobody is asked.
    if (!commandLine.isSet(QStringLiteral("yes")) && Console::isErrorTerminal() &&
        (Console::isInputTerminal() || fromInput)) {
        const std::optional<bool> answer = Console::confirm(
            tr("Delete %1 file(s) from profile '%2'?").arg(locale.toString(ids.size()), m_session.profile().name),
            Console::isInputTerminal());
        // None means no terminal could be opened to ask on, so this is reported with the usage
        // status.
        if (!answer) {
            Console::message(tr("Cannot ask for confirmation here; add --yes."));
            finish(ExitStatus::usage);
            return;
        }
        if (!*answer) {
            Console::message(tr("Nothing deleted."));
            finish(ExitStatus::success);
            return;
        }
    }

    DeleteTarget target = DeleteTarget::profile(m_session.profile().id);
    target.sender = m_session.sender();
    // Ids come from the user here, not from a listing just shown: one the service does not know is
    // reported, not counted as deleted.
    target.notFoundIsDeleted = false;
    // The runner is kept as a member so it lives until its ended signal has been handled.
    m_deletion = std::make_unique<DeleteBatchRunner>(m_session.viewModel(), ids, target);
    connect(m_deletion.get(), &DeleteBatchRunner::remainingChanged, this, [this](int) {
        // Progress is redrawn from processed and total; the signal's own argument is not used.
        Console::progress(
            tr("Deleting: %1 of %2")
                .arg(QLocale().toString(m_deletion->processed()), QLocale().toString(m_deletion->total())));
    });
    connect(m_deletion.get(), &DeleteBatchRunner::ended, this, [this](bool) { deletionEnded(); });
    m_deletion->start();
}

void FileCommands::deletionEnded()
{
    const QLocale locale;
    const DeleteBatchRunner &run = *m_deletion;
    QStringList failed = run.failedIds().values();
    // Sorting gives a fixed order in the report, whatever order the deletions finished in.
    failed.sort();
    // In JSON mode only failures reach standard output, each with "deleted": false and the reason;
    // successful deletions are not printed.
    if (m_session.commandLine().json) {
        for (const QString &id : std::as_const(failed))
            Console::data(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("id"), id},
                                                                      {QStringLiteral("deleted"), false},
                                                                      {QStringLiteral("error"), run.failureReason(id)}})
                                                .toJson(QJsonDocument::Compact)));
    }
    Console::message(
        tr("Deleted %1 of %2 file(s).").arg(locale.toString(run.succeeded()), locale.toString(run.total())));
    if (failed.isEmpty()) {
        finish(ExitStatus::success);
        return;
    }
    Console::message(tr("%1 file(s) could not be deleted:").arg(locale.toString(failed.size())));
    for (const QString &id : std::as_const(failed))
        Console::note(QStringLiteral("  ") + id + QStringLiteral(": ") + RecordLines::plainText(run.failureReason(id)));
    finish(ExitStatus::failed);
}

void FileCommands::upload()
{
    const CommandLine &commandLine = m_session.commandLine();
    const QString storeId = commandLine.value(QStringLiteral("store"));
    // A store upload rejects --purpose rather than ignoring it, because such files get
    // "assistants" anyway.
    if (!storeId.isEmpty() && commandLine.isSet(QStringLiteral("purpose"))) {
        Console::message(tr("Files uploaded into a vector store always have the purpose 'assistants'; leave out "
                            "--purpose."));
        finish(ExitStatus::usage);
        return;
    }
    QList<QUrl> urls;
    // Every path is checked before anything is uploaded, so one path that is not a file stops the
    // command with the usage status and nothing is sent.
    for (const QString &path : commandLine.arguments) {
        const QFileInfo info(path);
        if (!info.isFile()) {
            Console::message(tr("Not a file: %1").arg(path));
            finish(ExitStatus::usage);
            return;
        }
        urls.append(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    // The URLs are kept so uploadEnded can compare batch index i with m_urls.at(i) when matching
    // failures by source.
    m_urls = urls;
    if (storeId.isEmpty()) {
        const QString purpose = commandLine.isSet(QStringLiteral("purpose"))
                                    ? commandLine.value(QStringLiteral("purpose"))
                                    : QStringLiteral("assistants");
        m_upload = UploadBatch::forProfile(m_session.viewModel(), urls, purpose, m_session.sender());
    } else {
        m_upload = UploadBatch::forVectorStore(m_session.viewModel(), urls, storeId, m_session.sender());
    }
    // A bar on a terminal only: a log file or a pipe gets the summary and nothing else.
    connect(m_upload.get(), &UploadBatch::progressChanged, this, [this] {
        const qint64 total = m_upload->bytesTotal();
        const qint64 sent = m_upload->bytesSent();
        // For example, with 500,000 of 2,000,000 bytes sent, percent is 25 and filled is 25 * 30 /
        // 100 = 7, giving 7 '#' and 23 '.'. A zero total shows 0% rather than dividing by zero.
        const int percent = total > 0 ? int(sent * 100 / total) : 0;
        constexpr int width = 30;
        const int filled = percent * width / 100;
        const QLocale locale;
        Console::progress(QStringLiteral("[") + QString(filled, u'#') + QString(width - filled, u'.') +
                          QStringLiteral("] ") +
                          tr("%1% %2 of %3, %4 of %5 file(s)")
                              .arg(QString::number(percent), formatByteSize(sent), formatByteSize(total),
                                   locale.toString(m_upload->finishedCount()), locale.toString(m_upload->total())));
    });
    connect(m_upload.get(), &UploadBatch::ended, this, [this](bool) { uploadEnded(); });
    m_upload->start();
}

void FileCommands::uploadEnded()
{
    const BatchOutcome outcome = m_upload->outcome();
    QSet<QUrl> failedSources;
    for (const BatchFailure &failure : outcome.failures)
        failedSources.insert(failure.source);
    const bool json = m_session.commandLine().json;
    for (int index = 0; index < m_upload->total(); ++index) {
        const QString id = m_upload->fileId(index);
        // A file is printed only when its source is not among the failures and the batch gave it
        // an id.
        if (failedSources.contains(m_urls.at(index)) || id.isEmpty())
            continue;
        Console::data(
            json ? QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("id"), id},
                                                               {QStringLiteral("name"), m_upload->fileName(index)}})
                                         .toJson(QJsonDocument::Compact))
                 : id + u'\t' + RecordLines::plainText(m_upload->fileName(index)));
    }
    const QLocale locale;
    Console::message(
        tr("Uploaded %1 of %2 file(s).").arg(locale.toString(outcome.succeeded), locale.toString(outcome.total)));
    if (outcome.failures.isEmpty()) {
        finish(ExitStatus::success);
        return;
    }
    Console::message(tr("%1 file(s) could not be uploaded:").arg(locale.toString(outcome.failures.size())));
    // Both the local path and the reason pass through plainText, so neither can break the
    // one-line-per-failure layout.
    for (const BatchFailure &failure : outcome.failures)
        Console::note(QStringLiteral("  ") + RecordLines::plainText(failure.source.toLocalFile()) +
                      QStringLiteral(": ") + RecordLines::plainText(failure.reason));
    finish(ExitStatus::failed);
}
