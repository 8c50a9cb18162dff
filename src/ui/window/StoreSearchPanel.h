#pragma once

#include "viewmodel/StoreOperations.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTextBrowser;

// "Search This Store": a query, its options and an attribute filter, and the results with their
// matching chunks highlighted. It only shows and asks; the search itself is run by its owner.
class StoreSearchPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreSearchPanel)

public:
    // The name shown for a file id.
    using NameOf = std::function<QString(const QString &fileId)>;

    explicit StoreSearchPanel(QWidget *parent = nullptr);
    ~StoreSearchPanel() override;

    void setStoreName(const QString &name);
    QString query() const;
    int maxResults() const;
    bool rewriteQuery() const;
    // None when no key is given.
    std::optional<AttributeFilter> filter() const;

    void setBusy(bool busy);
    void showResults(const SearchResultsPage &page, const NameOf &nameOf);
    void showError(const QString &message);
    void clearResults();

    QLineEdit *queryField() const;
    QSpinBox *maxResultsField() const;
    QCheckBox *rewriteBox() const;
    QLineEdit *filterKeyField() const;
    QComboBox *comparisonField() const;
    QLineEdit *filterValueField() const;
    QPushButton *searchButton() const;
    QListWidget *resultList() const;
    QTextBrowser *chunkView() const;
    QLabel *statusLabel() const;

    // The chunk as shown: HTML with the query's words marked.
    static QString highlighted(const QString &chunk, const QStringList &words, const QColor &mark);

Q_SIGNALS:
    void searchRequested();
    // A result was selected; its file id.
    void resultSelected(const QString &fileId);

private:
    void showChunksOf(int row);

    QLabel *m_storeName = nullptr;
    QLineEdit *m_query = nullptr;
    QSpinBox *m_max = nullptr;
    QCheckBox *m_rewrite = nullptr;
    QLineEdit *m_key = nullptr;
    QComboBox *m_comparison = nullptr;
    QLineEdit *m_value = nullptr;
    QPushButton *m_search = nullptr;
    QLabel *m_status = nullptr;
    QListWidget *m_results = nullptr;
    QTextBrowser *m_chunks = nullptr;
    SearchResultsPage m_page;
    QStringList m_words;
};
