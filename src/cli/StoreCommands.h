#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class AddToStoreBatch;
class CliSession;

// The "stores" commands: list, files and add, on the window's own engine (the paged listing and the
// add-to-store batch).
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
    void finish(int exitStatus);

    CliSession &m_session;
    Finished m_finished;
    std::unique_ptr<AddToStoreBatch> m_add;
};
