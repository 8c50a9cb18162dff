#pragma once

#include <QSet>
#include <QStringList>
#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedLayout;

// The strip above the headers, in one of three states: uploading, some rows selected, or idle; and,
// whatever the state, the filter field with its menu of kinds, how many rows it shows ("12 of
// 3,400") and their total size.
class FileViewToolbar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileViewToolbar)

public:
    enum class State { uploading, selection, idle };

    explicit FileViewToolbar(QWidget *parent = nullptr);

    void setState(bool isUploading, qsizetype selectedCount);
    // "Delete" for account files, "Remove" in a store, where the files stay in the account.
    void setDeleteTitle(const QString &title);
    State state() const;

    QPushButton *uploadButton() const;
    QPushButton *deleteButton() const;
    QPushButton *clearButton() const;
    QLabel *selectionLabel() const;

    // Filter.
    QLineEdit *filterField() const;
    QMenu *kindMenu() const;
    QLabel *countLabel() const;
    QLabel *totalLabel() const;
    // Shows the text without reporting it back as typed.
    void setFilterText(const QString &text);
    void focusFilter();
    // The kinds the menu offers (purposes or statuses) and those chosen.
    void setKindChoices(const QString &title, const QStringList &kinds, const QSet<QString> &chosen);
    // "12 of 3,400" while a filter is active, nothing otherwise.
    void setCounts(bool filterActive, qsizetype shown, qsizetype listed);
    void setTotalBytes(const QString &text);

Q_SIGNALS:
    void uploadClicked();
    void deleteClicked();
    void clearClicked();
    void filterTextEdited(const QString &text);
    // Escape in the field: it is cleared, the table should take the focus.
    void filterEscaped();
    void kindMenuAboutToShow();
    void kindToggled(const QString &kind);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QStackedLayout *m_stack = nullptr;
    QWidget *m_uploadingPage = nullptr;
    QWidget *m_selectionPage = nullptr;
    QWidget *m_idlePage = nullptr;
    QLabel *m_selectionLabel = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_uploadButton = nullptr;
    QLabel *m_countLabel = nullptr;
    QLabel *m_totalLabel = nullptr;
    QLineEdit *m_filterField = nullptr;
    // Set while the view, not the user, changes the filter text.
    bool m_settingFilterText = false;
    QAction *m_kindAction = nullptr;
    QMenu *m_kindMenu = nullptr;
};
