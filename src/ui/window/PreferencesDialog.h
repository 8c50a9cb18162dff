#pragma once

#include <QDialog>

class Preferences;
class QSpinBox;

// View → Preferences…: the number of retries after a failed request. A change applies at once.
class PreferencesDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreferencesDialog)

public:
    explicit PreferencesDialog(Preferences &preferences, QWidget *parent = nullptr);
    ~PreferencesDialog() override;

    QSpinBox *retriesBox() const;

private:
    Preferences &m_preferences;
    QSpinBox *m_retries = nullptr;
};
