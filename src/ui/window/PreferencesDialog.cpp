/*
 * Shows one spin box bound to the preferences' retry count in both directions: each change in the
 * box is written at once, and a change made elsewhere moves the box. The only button is Close,
 * which rejects, because there is nothing left to confirm.
 */
#include "ui/window/PreferencesDialog.h"

#include "viewmodel/Preferences.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

PreferencesDialog::PreferencesDialog(Preferences &preferences, QWidget *parent)
    : QDialog(parent), m_preferences(preferences)
{
    setWindowTitle(tr("Preferences"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    m_retries = new QSpinBox(this);
    // The bounds come from Preferences' own constants.
    m_retries->setRange(Preferences::minMaxRetries, Preferences::maxMaxRetries);
    m_retries->setValue(m_preferences.maxRetries());
    m_retries->setAccessibleName(tr("Retries after a failed request"));
    form->addRow(tr("Retries after a failed request:"), m_retries);
    layout->addLayout(form);
    auto *note =
        new QLabel(tr("A request that fails on the network, times out or meets a busy service is sent again up to "
                      "this many times."),
                   this);
    note->setWordWrap(true);
    note->setTextFormat(Qt::PlainText);
    layout->addWidget(note);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // QSpinBox emits valueChanged only on an actual change, so the echo from maxRetriesChanged
    // back into setValue ends there instead of looping.
    connect(m_retries, &QSpinBox::valueChanged, &m_preferences, &Preferences::setMaxRetries);
    // Changed elsewhere (another window of the preferences): the box follows.
    connect(&m_preferences, &Preferences::maxRetriesChanged, m_retries, &QSpinBox::setValue);
}

PreferencesDialog::~PreferencesDialog() = default;

QSpinBox *PreferencesDialog::retriesBox() const
{
    return m_retries;
}
