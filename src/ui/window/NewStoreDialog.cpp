/*
 * Builds a form for a new store's name, an optional attachment of the file ids passed in, and an
 * optional inactivity expiry, and reports the answers through name(), fileIds() and expiryDays().
 * The Create button stays disabled while the trimmed name is empty. The accessors read the widgets
 * directly, so they return whatever the controls hold at the moment they are called.
 */
#include "ui/window/NewStoreDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

NewStoreDialog::NewStoreDialog(const QStringList &selectedFileIds, QWidget *parent)
    : QDialog(parent), m_selectedFileIds(selectedFileIds)
{
    setWindowTitle(tr("New Vector Store"));
    setAccessibleName(tr("New Vector Store"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setAccessibleName(tr("Name"));
    m_name->setPlaceholderText(tr("Name of the store"));
    form->addRow(tr("Name:"), m_name);
    layout->addLayout(form);

    // %Ln chooses the plural form from the count, so 3 ids give a label about 3 files and 1 id the
    // singular form.
    m_attach = new QCheckBox(tr("Add the %Ln selected account file(s)", nullptr, int(selectedFileIds.size())), this);
    m_attach->setAccessibleName(tr("Add the selected account files"));
    // With no selection the box is disabled, unchecked and hidden together, so fileIds() can only
    // return an empty list.
    m_attach->setEnabled(!selectedFileIds.isEmpty());
    m_attach->setChecked(!selectedFileIds.isEmpty());
    m_attach->setVisible(!selectedFileIds.isEmpty());
    layout->addWidget(m_attach);

    auto *expiryRow = new QHBoxLayout;
    m_expiry = new QCheckBox(tr("Expire after"), this);
    m_expiry->setAccessibleName(tr("Expire after inactivity"));
    m_days = new QSpinBox(this);
    // An unchecked expiry box already maps to 0 in expiryDays(), so the range starts at 1 and
    // never has to stand for "no expiry".
    m_days->setRange(1, 365);
    m_days->setValue(30);
    m_days->setSuffix(tr(" days without activity"));
    m_days->setAccessibleName(tr("Days without activity"));
    // Starts disabled to match the unchecked expiry box; the toggled connection below keeps the
    // two in step.
    m_days->setEnabled(false);
    expiryRow->addWidget(m_expiry);
    expiryRow->addWidget(m_days, 1);
    layout->addLayout(expiryRow);
    connect(m_expiry, &QCheckBox::toggled, m_days, &QWidget::setEnabled);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    QPushButton *create = m_buttons->addButton(tr("Create"), QDialogButtonBox::AcceptRole);
    create->setDefault(true);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_name, &QLineEdit::textChanged, this, &NewStoreDialog::updateButtons);
    // Run once now so Create starts disabled for the empty name field.
    updateButtons();
    // The width is fixed at 420 while the height comes from the layout's size hint.
    resize(420, sizeHint().height());
}

NewStoreDialog::~NewStoreDialog() = default;

void NewStoreDialog::updateButtons()
{
    // The service takes a store without a name, but one the user cannot tell apart helps nobody.
    for (QAbstractButton *button : m_buttons->buttons()) {
        // Only the Create button has the accept role, so Cancel stays enabled; a name of only
        // spaces counts as empty, matching the trimming in name().
        if (m_buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
            button->setEnabled(!m_name->text().trimmed().isEmpty());
    }
}

QString NewStoreDialog::name() const
{
    // For example "  Docs " becomes "Docs".
    return m_name->text().trimmed();
}

QStringList NewStoreDialog::fileIds() const
{
    // The checkbox alone decides between the ids given at construction and an empty list.
    return m_attach->isChecked() ? m_selectedFileIds : QStringList();
}

int NewStoreDialog::expiryDays() const
{
    return m_expiry->isChecked() ? m_days->value() : 0;
}

QLineEdit *NewStoreDialog::nameField() const
{
    return m_name;
}

QCheckBox *NewStoreDialog::attachBox() const
{
    return m_attach;
}

QCheckBox *NewStoreDialog::expiryBox() const
{
    return m_expiry;
}

QSpinBox *NewStoreDialog::expiryDaysField() const
{
    return m_days;
}

QDialogButtonBox *NewStoreDialog::buttons() const
{
    return m_buttons;
}
