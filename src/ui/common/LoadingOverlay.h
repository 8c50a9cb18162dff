#pragma once

#include "ui/common/OverlayWidget.h"

class QLabel;

// "Loading ..." over a pane while its list loads: a spinner and a caption on the veil.
class LoadingOverlay final : public OverlayWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadingOverlay)

public:
    LoadingOverlay(const QString &caption, QWidget *parent);
    ~LoadingOverlay() override;

    QString caption() const;

private:
    QLabel *m_caption = nullptr;
};
