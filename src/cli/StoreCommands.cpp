#include "cli/StoreCommands.h"

#include "cli/CliSession.h"
#include "cli/Console.h"
#include "cli/ExitStatus.h"
#include "cli/IdInput.h"
#include "cli/RecordLines.h"
#include "cli/ServiceListings.h"
#include "viewmodel/AddToStoreBatch.h"

#include <QLocale>

namespace {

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

void StoreCommands::start()
{
    const QString action = m_session.commandLine().command.value(1);
    if (action == QLatin1String("list"))
        list();
    else if (action == QLatin1String("files"))
        files();
    else if (action == QLatin1String("add"))
        add();
}

void StoreCommands::finish(int exitStatus)
{
    Console::progress(QString());
    if (m_finished) {
        Finished finished = std::move(m_finished);
        m_finished = nullptr;
        finished(exitStatus);
    }
}

void StoreCommands::list()
{
    ServiceListings::stores(
        m_session, this, [this](const QList<VectorStore> &stores, const ServiceListings::Ending &ending) {
            if (ending.error) {
                Console::message(tr("Could not list the vector stores: %1").arg(ending.error->description));
                finish(ExitStatus::failed);
                return;
            }
            for (const VectorStore &store : stores)
                Console::data(RecordLines::store(store, m_session.commandLine().json));
            finish(ExitStatus::success);
        });
}

void StoreCommands::files()
{
    const CommandLine &commandLine = m_session.commandLine();
    const QString status = commandLine.value(QStringLiteral("status"));
    if (!status.isEmpty() && !storeFileStatuses().contains(status)) {
        Console::message(tr("Unknown status '%1'; use one of: %2").arg(status, storeFileStatuses().join(u' ')));
        finish(ExitStatus::usage);
        return;
    }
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
    if (!IdInput::read(commandLine.arguments.mid(1), &ids, &fromInput, &problem)) {
        Console::message(problem);
        finish(ExitStatus::usage);
        return;
    }
    if (ids.isEmpty()) {
        Console::message(tr("No file ids given; nothing added."));
        finish(ExitStatus::success);
        return;
    }
    VectorStore store;
    store.id = storeId;
    store.name = storeId;
    store.profileId = m_session.profile().id;
    store.profileName = m_session.profile().name;
    m_add = std::make_unique<AddToStoreBatch>(m_session.viewModel(), ids, FileType::profileFile, store);
    connect(m_add.get(), &AddToStoreBatch::ended, this, &StoreCommands::addEnded);
    m_add->start();
}

void StoreCommands::addEnded()
{
    const QLocale locale;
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
