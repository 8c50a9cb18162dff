/*
 * Holds one process-wide list of URLs. setPendingUploadURLs replaces the whole list and emits
 * pendingUploadURLsChanged every time, even when the new list equals the old one.
 */
#include "ui/browser/flows/ColumnFileViewState.h"

ColumnFileViewState &ColumnFileViewState::shared()
{
    // Created on first use, lives as long as the process.
    static ColumnFileViewState *instance = new ColumnFileViewState;
    return *instance;
}

ColumnFileViewState::ColumnFileViewState() = default;

ColumnFileViewState::~ColumnFileViewState() = default;

const QList<QUrl> &ColumnFileViewState::pendingUploadURLs() const
{
    return m_pendingUploadURLs;
}

void ColumnFileViewState::setPendingUploadURLs(const QList<QUrl> &urls)
{
    m_pendingUploadURLs = urls;
    Q_EMIT pendingUploadURLsChanged();
}
