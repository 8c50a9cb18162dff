#pragma once

#include <QObject>
#include <QUuid>

class ViewModel;

// Lists every account file of a profile the way the file table does when it is scrolled to the
// end again and again: the first page through fetchProfileFiles, then loadMoreProfileFiles after
// each answer until the view model reports no more pages.
class ProfileFileLister final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileFileLister)

public:
    explicit ProfileFileLister(ViewModel &viewModel, QObject *parent = nullptr);

    void start(const QUuid &profileId);

Q_SIGNALS:
    // `ok` is false when a page failed (the view model's error was set).
    void finished(bool ok);

private:
    void onLoadingChanged();
    void onErrorChanged();
    void finish(bool ok);

    ViewModel &m_viewModel;
    bool m_running = false;
};
