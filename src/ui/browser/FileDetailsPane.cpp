/*
 * Fills a side pane of bounded width with a title, a read-only ID field with a Copy button, and a
 * form of name and value rows. Each showNothing, showFile, showSelection or showStore call first
 * empties the form through clearRows, so rows never pile up. Each row added is also recorded in
 * m_rows, so valueOf can read a value back by its field title. The anonymous-namespace helpers and
 * the static text methods turn byte counts, JSON values, chunking settings, attributes, expiry and
 * metadata into the plain text the rows show.
 */
#include "ui/browser/FileDetailsPane.h"

#include "ui/common/WindowStyle.h"
#include "util/ByteSize.h"
#include "util/ShownText.h"

#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

// The exact count, then the size as the table and the sidebar show it.
QString sizeText(qint64 bytes)
{
    // The plural form depends on the count's last digits and on whether it is 0 or 1; counts past the
    // range of tr()'s int keep those and stay above 1.
    const int form = bytes <= std::numeric_limits<int>::max() ? int(bytes) : int(bytes % 1'000'000) + 1'000'000;
    // Example: 5 bytes passes 5 as the plural count; 3,000,000,000 bytes exceeds int, giving
    // 3,000,000,000 % 1,000,000 + 1,000,000 = 1,000,000.
    return FileDetailsPane::tr("%1 byte(s) (%2)", nullptr, form).arg(QLocale().toString(bytes), formatByteSize(bytes));
}

// Strings come out raw, numbers in the user's locale, and booleans and null as their JSON words.
QString jsonValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return QLocale().toString(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    default: {
        // Arrays and objects print as compact JSON; an undefined value takes the object branch and
        // prints as an empty object.
        const QJsonDocument nested = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
        return QString::fromUtf8(nested.toJson(QJsonDocument::Compact));
    }
    }
}

} // namespace

FileDetailsPane::FileDetailsPane(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(tr("Details"));
    // The pane stays between 240 and 360 pixels wide, whatever the window's width.
    setMinimumWidth(240);
    setMaximumWidth(360);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 10, 10);
    column->setSpacing(10);

    auto *head = new QHBoxLayout;
    m_title = new QLabel(this);
    m_title->setFont(WindowStyle::headline());
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    head->addWidget(m_title, 1);
    m_close = new QToolButton(this);
    m_close->setText(QStringLiteral("\u2715"));
    m_close->setAutoRaise(true);
    m_close->setAccessibleName(tr("Close Details"));
    m_close->setToolTip(tr("Close Details"));
    head->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(head);

    auto *idRow = new QHBoxLayout;
    m_id = new QLineEdit(this);
    m_id->setReadOnly(true);
    m_id->setAccessibleName(tr("ID"));
    m_id->setFont(WindowStyle::body(11));
    idRow->addWidget(m_id, 1);
    m_copy = new QToolButton(this);
    m_copy->setText(tr("Copy"));
    m_copy->setAccessibleName(tr("Copy ID"));
    idRow->addWidget(m_copy);
    column->addLayout(idRow);

    m_form = new QFormLayout;
    m_form->setLabelAlignment(Qt::AlignLeft);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    column->addLayout(m_form);
    column->addStretch(1);

    // Close only emits closeRequested; hiding the pane is left to whoever listens.
    connect(m_close, &QToolButton::clicked, this, &FileDetailsPane::closeRequested);
    connect(m_copy, &QToolButton::clicked, this, [this] {
        // No copy while the ID field is empty, as it is in the no-selection and several-files
        // states.
        if (!m_id->text().isEmpty())
            QGuiApplication::clipboard()->setText(m_id->text());
    });
    // The pane starts in the "No Selection" state, with the ID row hidden.
    showNothing();
}

void FileDetailsPane::clearRows()
{
    // QFormLayout::removeRow deletes each row's widgets, so m_rows is cleared too, or its label
    // pointers would dangle.
    while (m_form->rowCount() > 0)
        m_form->removeRow(0);
    m_rows.clear();
}

void FileDetailsPane::addRow(const QString &field, const QString &value)
{
    // Plain text keeps markup-like characters in names or values from being rendered as rich text.
    auto *label = new QLabel(value, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAccessibleName(field);
    auto *name = new QLabel(field, this);
    name->setForegroundRole(QPalette::PlaceholderText);
    m_form->addRow(name, label);
    m_rows.append({field, label});
}

void FileDetailsPane::showNothing()
{
    clearRows();
    m_title->setText(tr("No Selection"));
    m_id->clear();
    m_id->hide();
    m_copy->hide();
}

void FileDetailsPane::showFile(const File &file)
{
    clearRows();
    const QLocale locale;
    // A deleted file is titled as such whatever its name; otherwise the name, falling back to the
    // ID when empty.
    if (file.deleted)
        m_title->setText(tr("Deleted file"));
    else
        m_title->setText(shownText(file.name.isEmpty() ? file.id : file.name));
    m_id->setText(file.id);
    // Puts the cursor at the start, so a long ID shows its beginning rather than its end.
    m_id->setCursorPosition(0);
    m_id->show();
    m_copy->show();
    // Account facts appear only when known: purpose when non-empty, size when not negative,
    // creation time when valid.
    if (!file.purpose.isEmpty())
        addRow(tr("Purpose"), file.purpose);
    if (file.bytes >= 0)
        addRow(tr("Size"), sizeText(file.bytes));
    if (file.createdAt.isValid())
        addRow(tr("Created"), locale.toString(file.createdAt.toLocalTime(), QLocale::LongFormat));
    if (file.isStoreFile) {
        addRow(tr("Status"), file.status);
        addRow(tr("Usage"), sizeText(file.usageBytes));
        addRow(tr("Chunking"), chunkingText(file.chunkingStrategy));
        addRow(tr("Attributes"), attributesText(file.attributes));
        if (!file.lastError.isEmpty())
            addRow(tr("Last error"), shownText(file.lastError));
    } else {
        // An account file shown for its failure in a store ("Failed to Index") says how it failed.
        if (!file.status.isEmpty())
            addRow(tr("Status"), file.status);
        if (!file.lastError.isEmpty())
            addRow(tr("Last error"), shownText(file.lastError));
        // Store names go one per line; an empty list reads "None listed" rather than leaving the
        // row out.
        addRow(tr("In stores"), file.stores.isEmpty() ? tr("None listed") : file.stores.join(QLatin1Char('\n')));
    }
}

void FileDetailsPane::showSelection(qsizetype count, qint64 bytes)
{
    clearRows();
    m_title->setText(tr("%1 files selected").arg(QLocale().toString(count)));
    m_id->clear();
    m_id->hide();
    m_copy->hide();
    // Only the total size row; the ID field and Copy button stay hidden, since several files have
    // no single ID.
    addRow(tr("Total size"), sizeText(bytes));
}

void FileDetailsPane::showStore(const VectorStore &store)
{
    clearRows();
    const QLocale locale;
    m_title->setText(shownText(store.name.isEmpty() ? store.id : store.name));
    m_id->setText(store.id);
    m_id->setCursorPosition(0);
    m_id->show();
    m_copy->show();
    if (!store.status.isEmpty())
        addRow(tr("Status"), shownText(store.status));
    if (store.createdAt.isValid())
        addRow(tr("Created"), locale.toString(store.createdAt.toLocalTime(), QLocale::LongFormat));
    if (store.lastActiveAt.isValid())
        addRow(tr("Last active"), locale.toString(store.lastActiveAt.toLocalTime(), QLocale::LongFormat));
    // The per-state breakdown is preferred; a bare total is used only when no breakdown is
    // present.
    if (store.fileCounts) {
        const FileCounts &counts = *store.fileCounts;
        addRow(tr("Files"), locale.toString(counts.total));
        addRow(tr("Completed"), locale.toString(counts.completed));
        addRow(tr("In progress"), locale.toString(counts.inProgress));
        addRow(tr("Failed"), locale.toString(counts.failed));
        addRow(tr("Cancelled"), locale.toString(counts.cancelled));
    } else if (store.fileCount) {
        addRow(tr("Files"), locale.toString(*store.fileCount));
    }
    addRow(tr("Usage"), sizeText(store.usageBytes));
    addRow(tr("Expiry"), expiryText(store));
    if (store.expiresAt.isValid())
        addRow(tr("Expires"), locale.toString(store.expiresAt.toLocalTime(), QLocale::LongFormat));
    addRow(tr("Metadata"), metadataText(store.metadata));
}

QString FileDetailsPane::expiryText(const VectorStore &store)
{
    // Without a relative expiry, a valid expiresAt means a fixed date; neither means the store
    // never expires.
    if (!store.expiresAfter)
        return store.expiresAt.isValid() ? tr("On a set date") : tr("Never");
    // Clamped so the count fits tr()'s int: a negative day count shows as 0, and one past int's
    // range shows as int's maximum.
    const int days = int(std::clamp<qint64>(store.expiresAfter->days, 0, std::numeric_limits<int>::max()));
    if (store.expiresAfter->anchor == QLatin1String("last_active_at") || store.expiresAfter->anchor.isEmpty())
        return tr("%n day(s) after it was last active", nullptr, days);
    // An anchor the service may add later, as it names it.
    return tr("%n day(s) after %1", nullptr, days).arg(shownText(store.expiresAfter->anchor));
}

QString FileDetailsPane::metadataText(const QMap<QString, QString> &metadata)
{
    if (metadata.isEmpty())
        return tr("None");
    QStringList lines;
    // QMap iterates in key order, so the lines come out sorted by key.
    for (auto it = metadata.constBegin(); it != metadata.constEnd(); ++it)
        lines.append(tr("%1: %2").arg(shownText(it.key()), shownText(it.value())));
    return lines.join(QLatin1Char('\n'));
}

QString FileDetailsPane::valueOf(const QString &field) const
{
    // The ID lives in the line edit, not in the form; isVisibleTo(this) reports it even while the
    // pane itself is hidden.
    if (field == QLatin1String("ID"))
        return m_id->isVisibleTo(this) ? m_id->text() : QString();
    // The first row with a matching title wins; an unknown title gives an empty string.
    for (const auto &[name, label] : m_rows) {
        if (name == field)
            return label->text();
    }
    return {};
}

QString FileDetailsPane::title() const
{
    return m_title->text();
}

QLineEdit *FileDetailsPane::idField() const
{
    return m_id;
}

QToolButton *FileDetailsPane::closeButton() const
{
    return m_close;
}

QToolButton *FileDetailsPane::copyButton() const
{
    return m_copy;
}

QString FileDetailsPane::chunkingText(const QJsonObject &strategy)
{
    const QString type = strategy.value(QStringLiteral("type")).toString();
    // Example: type "static" with max_chunk_size_tokens 800 and chunk_overlap_tokens 400 reads
    // "Static: 800 tokens per chunk, 400 overlapping"; a missing number reads 0.
    if (type == QLatin1String("static")) {
        const QJsonObject settings = strategy.value(QStringLiteral("static")).toObject();
        const QLocale locale;
        return tr("Static: %1 tokens per chunk, %2 overlapping")
            .arg(locale.toString(settings.value(QStringLiteral("max_chunk_size_tokens")).toInteger()),
                 locale.toString(settings.value(QStringLiteral("chunk_overlap_tokens")).toInteger()));
    }
    // No type at all reads "Not reported" rather than an empty row.
    if (type.isEmpty())
        return tr("Not reported");
    // "auto", "other" and whatever the service adds later, as it names them.
    return type;
}

QString FileDetailsPane::attributesText(const QJsonObject &attributes)
{
    // Each value goes through jsonValueText, so nested arrays and objects show as compact JSON on
    // their line.
    if (attributes.isEmpty())
        return tr("None");
    QStringList lines;
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it)
        lines.append(tr("%1: %2").arg(shownText(it.key()), shownText(jsonValueText(it.value()))));
    return lines.join(QLatin1Char('\n'));
}
