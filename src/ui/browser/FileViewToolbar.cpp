/*
 * Builds the 36 px strip above the file table. On the left, a stacked layout holds three pages: an
 * upload spinner, a selection count with Clear and Delete, and an idle drop hint with Upload. On
 * the right sit the size and count figures and the filter field with its kind menu. setState picks
 * the page and the other setters refresh labels and the menu; every user action leaves as a
 * signal. m_settingFilterText marks text changes made by the view, so setFilterText stays silent
 * and the Escape handler in eventFilter reports an emptied filter exactly once.
 */
#include "ui/browser/FileViewToolbar.h"

#include "ui/browser/FileGlyphs.h"
#include "ui/common/OwnIconsStyle.h"
#include "ui/common/SpinnerWidget.h"
#include "ui/common/Theme.h"
#include "ui/common/WindowStyle.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>

namespace {

// Small body-font label in the placeholder colour, used for every secondary text on the strip.
QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(WindowStyle::body(12));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The accessible name copies the title, so any later title change has to update both, as
// setDeleteTitle does.
QPushButton *framedButton(const QIcon &icon, const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(icon, title, parent);
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(12, 12));
    button->setFont(WindowStyle::body(12));
    button->setStyleSheet(QStringLiteral("QPushButton { background: rgba(142,142,147,0.05); border: 0.5px solid "
                                         "rgba(142,142,147,0.3); border-radius: 6px; padding: 4px 8px; }"
                                         "QPushButton:pressed { background: rgba(142,142,147,0.2); }"));
    return button;
}

// All three pages share these margins, so switching pages leaves their content where it was
// horizontally.
QHBoxLayout *pageLayout(QWidget *page)
{
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(8);
    return layout;
}

} // namespace

FileViewToolbar::FileViewToolbar(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(36);
    setAccessibleName(tr("File toolbar"));
    auto *row = new QHBoxLayout(this);
    // No left margin here: each page brings its own 12 px through pageLayout.
    row->setContentsMargins(0, 0, 12, 0);
    row->setSpacing(8);
    auto *pages = new QWidget(this);
    // Stretch 1 gives the pages all the width the figures and the filter field leave over.
    row->addWidget(pages, 1);
    m_stack = new QStackedLayout(pages);

    m_uploadingPage = new QWidget(pages);
    auto *uploading = pageLayout(m_uploadingPage);
    uploading->setSpacing(6);
    uploading->addWidget(new SpinnerWidget(13, m_uploadingPage));
    uploading->addWidget(secondaryLabel(tr("Uploading..."), m_uploadingPage));
    uploading->addStretch();

    m_selectionPage = new QWidget(pages);
    auto *selection = pageLayout(m_selectionPage);
    // Empty until setState writes the count.
    m_selectionLabel = secondaryLabel(QString(), m_selectionPage);
    selection->addWidget(m_selectionLabel);
    selection->addSpacing(4);
    m_clearButton = new QPushButton(tr("Clear"), m_selectionPage);
    m_clearButton->setAccessibleName(tr("Clear"));
    m_clearButton->setFlat(true);
    m_clearButton->setCursor(Qt::PointingHandCursor);
    m_clearButton->setStyleSheet(QStringLiteral("QPushButton { border: none; color: palette(highlight); "
                                                "font-size: 12px; padding: 0px; }"));
    selection->addWidget(m_clearButton);
    selection->addStretch();
    m_deleteButton = framedButton(QIcon(), tr("Delete"), m_selectionPage);
    selection->addWidget(m_deleteButton);

    m_idlePage = new QWidget(pages);
    auto *idle = pageLayout(m_idlePage);
    auto *dropIcon = new QLabel(m_idlePage);
    // The glyph is rendered at the label's device pixel ratio, so it stays sharp on high-density
    // screens.
    Theme::follow(dropIcon, [dropIcon] {
        dropIcon->setPixmap(
            FileGlyphs::downloadDocument(14, WindowStyle::secondaryText(), dropIcon->devicePixelRatioF()));
    });
    idle->addWidget(dropIcon);
    idle->addWidget(secondaryLabel(tr("Drag and drop files here to upload"), m_idlePage));
    idle->addStretch();
    m_uploadButton = framedButton(QIcon(), tr("Upload"), m_idlePage);
    // The buttons' glyphs are drawn in the text colour of the appearance shown.
    Theme::follow(this, [this] {
        const QColor text = WindowStyle::primaryText();
        m_deleteButton->setIcon(FileGlyphs::trash(text));
        m_uploadButton->setIcon(FileGlyphs::plus(text));
    });
    idle->addWidget(m_uploadButton);

    // The order added does not matter to setState, which selects pages by widget; idle is shown
    // first.
    m_stack->addWidget(m_uploadingPage);
    m_stack->addWidget(m_selectionPage);
    m_stack->addWidget(m_idlePage);
    m_stack->setCurrentWidget(m_idlePage);

    // The figures change with every letter of the filter; they take their room when the window has it,
    // but never make the pane any wider, which would take the width from the sidebar beside it.
    auto *figures = new QWidget(this);
    // An explicit minimum overrides the labels' own minimum, so the layout may squeeze the figures
    // down to one pixel.
    figures->setMinimumWidth(1);
    auto *figuresRow = new QHBoxLayout(figures);
    figuresRow->setContentsMargins(0, 0, 0, 0);
    // The figures are spaced like the other items of the row.
    figuresRow->setSpacing(row->spacing());
    m_totalLabel = secondaryLabel(QString(), figures);
    m_totalLabel->setAccessibleName(tr("Total size"));
    figuresRow->addWidget(m_totalLabel);
    m_countLabel = secondaryLabel(QString(), figures);
    m_countLabel->setAccessibleName(tr("Shown files"));
    // Hidden until setCounts reports an active filter.
    m_countLabel->hide();
    figuresRow->addWidget(m_countLabel);
    row->addWidget(figures);
    m_filterField = new QLineEdit(this);
    m_filterField->setAccessibleName(tr("Filter"));
    m_filterField->setPlaceholderText(tr("Filter by name or ID"));
    OwnIconsStyle::enableClearButton(m_filterField);
    m_filterField->setFont(WindowStyle::body(12));
    // It gives way first when the window is narrow, down to room for the whole placeholder beside the
    // kind menu and the clear button, in any language.
    const int placeholderRoom = m_filterField->fontMetrics().horizontalAdvance(m_filterField->placeholderText()) + 64;
    m_filterField->setMinimumWidth(qMax(120, placeholderRoom));
    m_filterField->setMaximumWidth(qMax(200, placeholderRoom));
    // The toolbar sees the field's key presses first, so eventFilter can take Escape before the
    // line edit does.
    m_filterField->installEventFilter(this);
    m_kindMenu = new QMenu(this);
    m_kindMenu->setAccessibleName(tr("Filter by kind"));
    // The leading action puts the kind icon inside the field, and clicking it opens m_kindMenu.
    m_kindAction = m_filterField->addAction(QIcon(), QLineEdit::LeadingPosition);
    m_kindAction->setToolTip(tr("Filter by kind"));
    Theme::follow(m_filterField, [this] { m_kindAction->setIcon(FileGlyphs::filter(WindowStyle::secondaryText())); });
    row->addWidget(m_filterField);

    // textEdited fires only for the user's own typing, so setFilterText produces no echo through
    // this connection.
    connect(m_filterField, &QLineEdit::textEdited, this, &FileViewToolbar::filterTextEdited);
    // The clear button changes the text without an edit; it still means "show everything".
    connect(m_filterField, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Empty text that did not come from setFilterText or Escape can only come from the field's
        // own clear button.
        if (text.isEmpty() && !m_settingFilterText)
            Q_EMIT filterTextEdited(text);
    });
    connect(m_kindAction, &QAction::triggered, this,
            [this] { m_kindMenu->popup(m_filterField->mapToGlobal(QPoint(0, m_filterField->height()))); });
    // This lets the owner call setKindChoices just before the menu appears.
    connect(m_kindMenu, &QMenu::aboutToShow, this, &FileViewToolbar::kindMenuAboutToShow);

    connect(m_uploadButton, &QPushButton::clicked, this, &FileViewToolbar::uploadClicked);
    connect(m_deleteButton, &QPushButton::clicked, this, &FileViewToolbar::deleteClicked);
    connect(m_clearButton, &QPushButton::clicked, this, &FileViewToolbar::clearClicked);
}

void FileViewToolbar::setState(bool isUploading, qsizetype selectedCount)
{
    // Uploading wins over any selection; the selection label is left untouched while it shows.
    if (isUploading) {
        m_stack->setCurrentWidget(m_uploadingPage);
        return;
    }
    if (selectedCount > 0) {
        // %Ln picks the plural form and localises the number, so a count of 1 and a count of 3 can
        // read differently.
        const QString text = tr("%Ln selected", nullptr, int(selectedCount));
        m_selectionLabel->setText(text);
        m_selectionLabel->setAccessibleName(text);
        m_stack->setCurrentWidget(m_selectionPage);
        return;
    }
    m_stack->setCurrentWidget(m_idlePage);
}

void FileViewToolbar::setDeleteTitle(const QString &title)
{
    // An unchanged title returns early and causes no relayout.
    if (m_deleteButton->text() == title)
        return;
    m_deleteButton->setText(title);
    m_deleteButton->setAccessibleName(title);
}

// The state is read back from the visible page, so it always agrees with the last setState call.
FileViewToolbar::State FileViewToolbar::state() const
{
    if (m_stack->currentWidget() == m_uploadingPage)
        return State::uploading;
    if (m_stack->currentWidget() == m_selectionPage)
        return State::selection;
    return State::idle;
}

// The accessors hand out child widgets that the toolbar owns through Qt parenting; callers must
// not delete them.
QPushButton *FileViewToolbar::uploadButton() const
{
    return m_uploadButton;
}

QPushButton *FileViewToolbar::deleteButton() const
{
    return m_deleteButton;
}

QPushButton *FileViewToolbar::clearButton() const
{
    return m_clearButton;
}

QLabel *FileViewToolbar::selectionLabel() const
{
    return m_selectionLabel;
}

QLineEdit *FileViewToolbar::filterField() const
{
    return m_filterField;
}

QMenu *FileViewToolbar::kindMenu() const
{
    return m_kindMenu;
}

QLabel *FileViewToolbar::countLabel() const
{
    return m_countLabel;
}

QLabel *FileViewToolbar::totalLabel() const
{
    return m_totalLabel;
}

void FileViewToolbar::setFilterText(const QString &text)
{
    // Equal text returns early, so no textChanged fires at all.
    if (m_filterField->text() == text)
        return;
    // Not with the field's signals blocked: the field hides its clear button on its own textChanged.
    m_settingFilterText = true;
    // With the flag set, the textChanged lambda stays silent even when this empties the field.
    m_filterField->setText(text);
    m_settingFilterText = false;
}

void FileViewToolbar::focusFilter()
{
    // The whole text is selected, so the next keystroke replaces the old filter.
    m_filterField->setFocus(Qt::ShortcutFocusReason);
    m_filterField->selectAll();
}

void FileViewToolbar::setKindChoices(const QString &title, const QStringList &kinds, const QSet<QString> &chosen)
{
    // clear() deletes the menu's own actions, and their kindToggled connections go with them.
    m_kindMenu->clear();
    m_kindMenu->addSection(title);
    for (const QString &kind : kinds) {
        QAction *action = m_kindMenu->addAction(kind);
        action->setCheckable(true);
        // The chosen set is matched in lower case: "Audio" is checked when it holds "audio".
        // kindToggled still carries the listed spelling.
        action->setChecked(chosen.contains(kind.toLower()));
        connect(action, &QAction::triggered, this, [this, kind] { Q_EMIT kindToggled(kind); });
    }
    // An empty list gets a disabled entry, so the menu never shows a bare title.
    if (kinds.isEmpty())
        m_kindMenu->addAction(tr("Nothing listed"))->setEnabled(false);
}

void FileViewToolbar::setCounts(bool filterActive, qsizetype shown, qsizetype listed)
{
    // Visibility is set before the early return, so turning the filter off also hides the stale
    // text.
    m_countLabel->setVisible(filterActive);
    if (!filterActive)
        return;
    // The default locale groups the digits: 3400 shows as "3,400" in English.
    const QLocale locale;
    m_countLabel->setText(tr("%1 of %2").arg(locale.toString(shown), locale.toString(listed)));
}

void FileViewToolbar::setTotalBytes(const QString &text)
{
    m_totalLabel->setText(text);
    // Empty text hides the label, so it leaves no gap in the row.
    m_totalLabel->setVisible(!text.isEmpty());
}

bool FileViewToolbar::eventFilter(QObject *watched, QEvent *event)
{
    // Escape clears the field with the flag set, then emits one empty filterTextEdited followed by
    // filterEscaped. This happens even when the field was already empty. Returning true keeps the
    // key from the line edit.
    if (watched == m_filterField && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        m_settingFilterText = true;
        m_filterField->clear();
        m_settingFilterText = false;
        Q_EMIT filterTextEdited(QString());
        Q_EMIT filterEscaped();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void FileViewToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The strip is filled with the Base colour, then a one-pixel line at 30% alpha is drawn along
    // its bottom row as a divider.
    painter.fillRect(rect(), palette().color(QPalette::Base));
    QColor divider = palette().color(QPalette::PlaceholderText);
    divider.setAlphaF(0.3);
    painter.fillRect(QRect(0, height() - 1, width(), 1), divider);
}
