#pragma once

#include "ui/common/OverlayWidget.h"

class SpinnerWidget;

// "Loading files..." over the list area (and over the empty state) while the mode's list loads.
class LoadingFilesOverlay final : public OverlayWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoadingFilesOverlay)

public:
    explicit LoadingFilesOverlay(QWidget *parent = nullptr);
};
