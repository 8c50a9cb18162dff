#pragma once

#include "model/FileType.h"
#include "model/VectorStore.h"

#include <QDialog>
#include <QStringList>
#include <QUuid>

#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTimer;
class ViewModel;

// The sheet in which the user picks the vector store that account files are added to. It offers
// only the stores of the files' own profile. Window-modal; Return adds, Escape cancels.
class VectorStorePickerView final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VectorStorePickerView)

public:
    // How long the sheet shows its spinner before the list, in milliseconds.
    static constexpr int loadingPhaseMs = 300;

    VectorStorePickerView(ViewModel &viewModel, const QStringList &fileIds, FileType fileType,
                          QWidget *parent = nullptr);
    ~VectorStorePickerView() override;

    // Derived from the view model's state at the moment of the call.
    std::optional<QUuid> filesProfileId() const;
    QList<VectorStore> availableStores() const;
    QString selectionDescription() const;
    QString titleText() const;
    QString subtitleText() const;
    QString emptyStateText() const;
    QString addButtonTitle() const;

    const std::optional<QString> &selectedStoreId() const;
    void setSelectedStoreId(const std::optional<QString> &storeId);
    bool isLoading() const;

    QLabel *titleLabel() const;
    QLabel *subtitleLabel() const;
    QListWidget *storeList() const;
    QPushButton *addButton() const;
    QPushButton *cancelButton() const;

Q_SIGNALS:
    // The add button with a store of the list highlighted; the sheet closes after it.
    void storeSelected(const VectorStore &store);
    // Cancel, Escape or closing the window; the sheet closes after it.
    void cancelRequested();
    void isLoadingChanged(bool loading);

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void appeared();
    void endLoadingPhase();
    void rebuild();
    void refreshChecks();
    void addClicked();

    ViewModel &m_viewModel;
    QStringList m_fileIds;
    FileType m_fileType;
    std::optional<QString> m_selectedStoreId;
    bool m_isLoading = false;
    bool m_appeared = false;
    bool m_answered = false;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QStackedWidget *m_body = nullptr;
    QListWidget *m_list = nullptr;
    QLabel *m_emptyText = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer *m_loadingTimer = nullptr;
};
