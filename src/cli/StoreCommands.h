#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class AddToStoreBatch;
class CliSession;
class StoreOperations;

// The "stores" commands on the window's own engine: listings through the paged listing, attaching
// through the add-to-store batch, and creating, renaming, deleting and searching through the store
// operations.
class StoreCommands final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreCommands)

public:
    using Finished = std::function<void(int exitStatus)>;

    StoreCommands(CliSession &session, Finished finished, QObject *parent = nullptr);
    ~StoreCommands() override;

    // Runs the command of the session's command line; `finished` follows once, later or at once.
    void start();

private:
    void list();
    void files();
    void add();
    void addEnded();
    void create();
    void rename();
    void remove();
    void search();
    StoreOperations &operations();
    void finish(int exitStatus);

    CliSession &m_session;
    Finished m_finished;
    std::unique_ptr<AddToStoreBatch> m_add;
    std::unique_ptr<StoreOperations> m_operations;
};
