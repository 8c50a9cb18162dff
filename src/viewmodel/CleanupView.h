#pragma once

// What the account mode of the file table lists: every file, or one of the views that answer a
// clean-up question (files no store holds, store files whose processing failed).
enum class CleanupView { none, notInAnyStore, failedToIndex };
