/*
 * Builds a search form for one store (query, result count 1 to 50, a rewrite option and a key,
 * comparison and value filter), a status line, and a split view of hits above their matching
 * chunks. The owner reads the options through the getters, runs the search when searchRequested
 * fires, and hands back a SearchResultsPage or an error. The panel keeps the last page and the
 * query's lower-cased words. Selecting a hit renders that hit's chunks as HTML with those words
 * marked and emits resultSelected with its file id. setBusy brackets a search so the button cannot
 * fire again meanwhile.
 */
#include "ui/window/StoreSearchPanel.h"

#include "ui/common/OwnIconsStyle.h"
#include "ui/common/WindowStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Splits text into runs of letters and digits, lower-cased and without repeats, in order of first
// appearance: "Foo foo, bar-2" gives foo, bar, 2.
QStringList wordsOf(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"));
    QStringList words;
    auto it = word.globalMatch(text);
    while (it.hasNext())
        words.append(it.next().captured().toLower());
    words.removeDuplicates();
    return words;
}

} // namespace

StoreSearchPanel::StoreSearchPanel(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(tr("Search This Store"));
    auto *layout = new QVBoxLayout(this);
    m_storeName = new QLabel(this);
    m_storeName->setFont(WindowStyle::headline());
    layout->addWidget(m_storeName);

    auto *queryRow = new QHBoxLayout;
    m_query = new QLineEdit(this);
    m_query->setPlaceholderText(tr("Search for\u2026"));
    m_query->setAccessibleName(tr("Query"));
    OwnIconsStyle::enableClearButton(m_query);
    m_search = new QPushButton(tr("Search"), this);
    m_search->setAccessibleName(tr("Search"));
    m_search->setEnabled(false);
    queryRow->addWidget(m_query, 1);
    queryRow->addWidget(m_search);
    layout->addLayout(queryRow);

    auto *form = new QFormLayout;
    m_max = new QSpinBox(this);
    m_max->setRange(1, 50);
    m_max->setValue(10);
    m_max->setAccessibleName(tr("Number of results"));
    form->addRow(tr("Results:"), m_max);
    m_rewrite = new QCheckBox(tr("Rewrite query"), this);
    m_rewrite->setAccessibleName(tr("Rewrite query"));
    form->addRow(QString(), m_rewrite);
    auto *filterRow = new QHBoxLayout;
    m_key = new QLineEdit(this);
    m_key->setPlaceholderText(tr("Attribute"));
    m_key->setAccessibleName(tr("Filter attribute"));
    m_comparison = new QComboBox(this);
    m_comparison->setAccessibleName(tr("Comparison"));
    // The display symbols are paired by position with AttributeFilter::comparisons(); filter()
    // returns the item data, not the symbol.
    const QStringList labels{QStringLiteral("="),      QStringLiteral("\u2260"), QStringLiteral(">"),
                             QStringLiteral("\u2265"), QStringLiteral("<"),      QStringLiteral("\u2264")};
    const QStringList comparisons = AttributeFilter::comparisons();
    for (qsizetype i = 0; i < comparisons.size(); ++i)
        m_comparison->addItem(labels.at(i), comparisons.at(i));
    m_value = new QLineEdit(this);
    m_value->setPlaceholderText(tr("Value"));
    m_value->setAccessibleName(tr("Filter value"));
    filterRow->addWidget(m_key, 2);
    filterRow->addWidget(m_comparison);
    filterRow->addWidget(m_value, 2);
    form->addRow(tr("Filter:"), filterRow);
    layout->addLayout(form);

    m_status = new QLabel(this);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setAccessibleName(tr("Search status"));
    layout->addWidget(m_status);

    // Hits go above and chunks below; stretch factor 2 on index 1 gives the chunk view twice the
    // hit list's share of extra height.
    auto *split = new QSplitter(Qt::Vertical, this);
    m_results = new QListWidget(split);
    m_results->setAccessibleName(tr("Results"));
    m_chunks = new QTextBrowser(split);
    m_chunks->setAccessibleName(tr("Matching text"));
    m_chunks->setOpenLinks(false);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    connect(m_query, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_search->setEnabled(!text.trimmed().isEmpty()); });
    // Enter goes through the button's enabled state, so it is ignored for a blank query or while
    // setBusy(true) holds the button off.
    connect(m_query, &QLineEdit::returnPressed, this, [this] {
        if (m_search->isEnabled())
            Q_EMIT searchRequested();
    });
    connect(m_search, &QPushButton::clicked, this, &StoreSearchPanel::searchRequested);
    // A row of -1 only clears the chunk view and emits nothing.
    connect(m_results, &QListWidget::currentRowChanged, this, [this](int row) {
        showChunksOf(row);
        if (row >= 0 && row < m_page.hits.size())
            Q_EMIT resultSelected(m_page.hits.at(row).fileId);
    });
}

StoreSearchPanel::~StoreSearchPanel() = default;

void StoreSearchPanel::setStoreName(const QString &name)
{
    m_storeName->setText(name);
}

QString StoreSearchPanel::query() const
{
    return m_query->text().trimmed();
}

int StoreSearchPanel::maxResults() const
{
    return m_max->value();
}

bool StoreSearchPanel::rewriteQuery() const
{
    return m_rewrite->isChecked();
}

// The trimmed key decides whether there is a filter at all; the value is passed as typed, spaces
// included, and may be empty.
std::optional<AttributeFilter> StoreSearchPanel::filter() const
{
    if (m_key->text().trimmed().isEmpty())
        return std::nullopt;
    return AttributeFilter{m_key->text().trimmed(), m_comparison->currentData().toString(), m_value->text()};
}

// Leaving busy re-enables the button only if a query is still typed, and leaves the status text
// for showResults or showError to replace.
void StoreSearchPanel::setBusy(bool busy)
{
    m_search->setEnabled(!busy && !query().isEmpty());
    if (busy)
        m_status->setText(tr("Searching\u2026"));
}

void StoreSearchPanel::clearResults()
{
    m_page = {};
    m_results->clear();
    m_chunks->clear();
    m_status->clear();
}

void StoreSearchPanel::showResults(const SearchResultsPage &page, const NameOf &nameOf)
{
    // m_page and m_words are set before the list is refilled, because setCurrentRow(0) below fires
    // currentRowChanged, and its handler reads both.
    m_page = page;
    // The words to mark come from the page's searchQuery terms joined with spaces when there are
    // any, else from the query field.
    m_words = wordsOf(page.searchQuery.isEmpty() ? query() : page.searchQuery.join(QLatin1Char(' ')));
    m_results->clear();
    m_chunks->clear();
    const QLocale locale;
    for (const SearchHit &hit : page.hits) {
        auto *item = new QListWidgetItem(
            tr("%1 \u2014 score %2").arg(nameOf(hit.fileId), locale.toString(hit.score, 'f', 3)), m_results);
        item->setData(Qt::UserRole, hit.fileId);
    }
    m_status->setText(page.hits.isEmpty() ? tr("Nothing found.")
                                          : tr("%Ln result(s).", nullptr, int(page.hits.size())));
    if (!page.hits.isEmpty())
        m_results->setCurrentRow(0);
}

void StoreSearchPanel::showError(const QString &message)
{
    m_page = {};
    m_results->clear();
    m_chunks->clear();
    m_status->setText(tr("The search failed: %1").arg(message));
}

void StoreSearchPanel::showChunksOf(int row)
{
    // Rows out of range leave the chunk view empty. This includes -1 and any row after
    // clearResults or showError has emptied m_page.
    if (row < 0 || row >= m_page.hits.size()) {
        m_chunks->clear();
        return;
    }
    QString html;
    const QColor mark = WindowStyle::withOpacity(WindowStyle::warning(), 0.45);
    for (const QString &chunk : m_page.hits.at(row).chunks)
        html += QStringLiteral("<p>") + highlighted(chunk, m_words, mark) + QStringLiteral("</p>");
    m_chunks->setHtml(html);
}

// Walks the same word pattern over the chunk. Text between marked words is copied escaped, and
// each word whose lower case is in words is wrapped in a span. For "Cats & dogs" with words
// {dogs}: Cats is not listed and is skipped, "Cats &amp; " is copied, dogs is wrapped, at becomes
// 11, and the empty rest is appended.
QString StoreSearchPanel::highlighted(const QString &chunk, const QStringList &words, const QColor &mark)
{
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"));
    QString html;
    qsizetype at = 0;
    auto it = word.globalMatch(chunk);
    const QString open = QStringLiteral("<span style=\"background-color: %1\">").arg(mark.name(QColor::HexArgb));
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (!words.contains(match.captured().toLower()))
            continue;
        html += chunk.mid(at, match.capturedStart() - at).toHtmlEscaped();
        html += open + match.captured().toHtmlEscaped() + QStringLiteral("</span>");
        at = match.capturedEnd();
    }
    html += chunk.mid(at).toHtmlEscaped();
    // Newlines become <br> after escaping; marked spans hold only letters and digits, so no break
    // falls inside one.
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

QLineEdit *StoreSearchPanel::queryField() const
{
    return m_query;
}

QSpinBox *StoreSearchPanel::maxResultsField() const
{
    return m_max;
}

QCheckBox *StoreSearchPanel::rewriteBox() const
{
    return m_rewrite;
}

QLineEdit *StoreSearchPanel::filterKeyField() const
{
    return m_key;
}

QComboBox *StoreSearchPanel::comparisonField() const
{
    return m_comparison;
}

QLineEdit *StoreSearchPanel::filterValueField() const
{
    return m_value;
}

QPushButton *StoreSearchPanel::searchButton() const
{
    return m_search;
}

QListWidget *StoreSearchPanel::resultList() const
{
    return m_results;
}

QTextBrowser *StoreSearchPanel::chunkView() const
{
    return m_chunks;
}

QLabel *StoreSearchPanel::statusLabel() const
{
    return m_status;
}
