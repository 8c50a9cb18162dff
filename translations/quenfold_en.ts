<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>AboutWindow</name>
    <message>
        <source>About Quenfold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quenfold icon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Made by Vestrova</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vestrova builds AI tools and native desktop apps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>for people who work with language models every day.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opens the Vestrova web site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AddToStoreBatch</name>
    <message>
        <source>Only account files can be added to a vector store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Security error: Cannot add files across different profiles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The files and the vector store belong to different profiles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The vector store&apos;s profile no longer exists</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Failed to add %1 of %2 files to the vector store</source>
        <translation>
            <numerusform>Failed to add %1 of %2 files to the vector store</numerusform>
            <numerusform>Failed to add %1 of %2 files to the vector store</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AppearanceController</name>
    <message>
        <source>Appearance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Light</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dark</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>Quit Quenfold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preferences…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Details</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BatchDeleteFlow</name>
    <message>
        <source>Delete Selected Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Are you sure you want to delete %Ln selected file? This action cannot be undone.</source>
        <translation>
            <numerusform>Are you sure you want to delete %Ln selected file? This action cannot be undone.</numerusform>
            <numerusform>Are you sure you want to delete %Ln selected file? This action cannot be undone.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Are you sure you want to delete %Ln selected files? This action cannot be undone.</source>
        <translation>
            <numerusform>Are you sure you want to delete %Ln selected files? This action cannot be undone.</numerusform>
            <numerusform>Are you sure you want to delete %Ln selected files? This action cannot be undone.</numerusform>
        </translation>
    </message>
    <message>
        <source>Remove Files from Store</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Remove %Ln selected files from &quot;%1&quot;? The files stay in your account.</source>
        <translation>
            <numerusform>Remove %Ln selected files from &quot;%1&quot;? The files stay in your account.</numerusform>
            <numerusform>Remove %Ln selected files from &quot;%1&quot;? The files stay in your account.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %Ln more</source>
        <translation>
            <numerusform>and %Ln more</numerusform>
            <numerusform>and %Ln more</numerusform>
        </translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The request was not sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Remove %Ln selected file from &quot;%1&quot;? The file stays in your account.</source>
        <translation>
            <numerusform>Remove %Ln selected file from &quot;%1&quot;? The file stays in your account.</numerusform>
            <numerusform>Remove %Ln selected file from &quot;%1&quot;? The file stays in your account.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>BatchDetailsDialog</name>
    <message>
        <source>Failed Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reason</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BatchOutcome</name>
    <message numerus="yes">
        <source>%1 file</source>
        <translation>
            <numerusform>%1 file</numerusform>
            <numerusform>%1 file</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 files</source>
        <translation>
            <numerusform>%1 files</numerusform>
            <numerusform>%1 files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> %1 failed.</source>
        <translation>
            <numerusform> %1 failed.</numerusform>
            <numerusform> %1 failed.</numerusform>
        </translation>
    </message>
    <message>
        <source> to %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> from %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deletion cancelled: deleted %1 of %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleted %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleted %1 of %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removal cancelled: removed %1 of %2%3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed %1%2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed %1 of %2%3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload cancelled: uploaded %1 of %2%3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uploaded %1%2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uploaded %1 of %2%3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added %1 to %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added %1 of %2 to %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed %1 from their vector stores.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed %1 of %2 from their vector stores.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sent %1 to be indexed again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sent %1 of %2 to be indexed again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ByteSize</name>
    <message>
        <source>%1 KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ColumnFileView</name>
    <message>
        <source>File table</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading files...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Copy %Ln File IDs</source>
        <translation>
            <numerusform>Copy %Ln File ID</numerusform>
            <numerusform>Copy %Ln File IDs</numerusform>
        </translation>
    </message>
    <message>
        <source>Copy File ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add to Vector Store</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Delete %Ln Files</source>
        <translation>
            <numerusform>Delete %Ln File</numerusform>
            <numerusform>Delete %Ln Files</numerusform>
        </translation>
    </message>
    <message>
        <source>Delete File</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Remove %Ln Files from Store</source>
        <translation>
            <numerusform>Remove %Ln File from Store</numerusform>
            <numerusform>Remove %Ln Files from Store</numerusform>
        </translation>
    </message>
    <message>
        <source>Remove from Store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete from Account…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Purpose</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleted file (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 — %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save a Copy…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Contents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry Indexing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; </source>
        <extracomment>Between the reasons of a file that failed in several vector stores.</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ColumnHeadersView</name>
    <message>
        <source>Sorted ascending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sorted descending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not sorted</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DropTargetOverlay</name>
    <message>
        <source>Drop files here to upload</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EmptyFilesView</name>
    <message>
        <source>No Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drag files here to upload</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files Not Loaded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use Retry above or press F5 to try again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FailedFileRepair</name>
    <message>
        <source>Could not remove the file from the store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The vector store is no longer listed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not add the file to the vector store again</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FailureReason</name>
    <message>
        <source>Network error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid response from server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The service answered with status %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileCopyDownload</name>
    <message>
        <source>The base URL is not valid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The copy could not be saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileDetailsPane</name>
    <message>
        <source>Details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleted file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Purpose</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Created</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chunking</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attributes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In stores</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None listed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 files selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Static: %1 tokens per chunk, %2 overlapping</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not reported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%1 byte(s) (%2)</source>
        <translation>
            <numerusform>%1 byte (%2)</numerusform>
            <numerusform>%1 bytes (%2)</numerusform>
        </translation>
    </message>
    <message>
        <source>Last active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Completed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expiry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expires</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Metadata</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On a set date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Never</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n day(s) after it was last active</source>
        <translation>
            <numerusform>%n day after it was last active</numerusform>
            <numerusform>%n days after it was last active</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n day(s) after %1</source>
        <translation>
            <numerusform>%n day after %1</numerusform>
            <numerusform>%n days after %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FileFormatting</name>
    <message>
        <source>Unnamed File</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileListView</name>
    <message>
        <source>Files</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileTableModel</name>
    <message>
        <source>NAME</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PURPOSE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STATUS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CREATED</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SIZE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load More Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileViewToolbar</name>
    <message>
        <source>File toolbar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uploading...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drag and drop files here to upload</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%Ln selected</source>
        <translation>
            <numerusform>%Ln selected</numerusform>
            <numerusform>%Ln selected</numerusform>
        </translation>
    </message>
    <message>
        <source>Total size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shown files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter by name or ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter by kind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing listed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FlowProgressOverlay</name>
    <message numerus="yes">
        <source>Adding %Ln files to vector store...</source>
        <translation>
            <numerusform>Adding %Ln file to vector store...</numerusform>
            <numerusform>Adding %Ln files to vector store...</numerusform>
        </translation>
    </message>
    <message>
        <source>Adding file to vector store...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleting file...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finalizing deletion...</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Deleting %1 of %Ln files...</source>
        <translation>
            <numerusform>Deleting %1 of %Ln file...</numerusform>
            <numerusform>Deleting %1 of %Ln files...</numerusform>
        </translation>
    </message>
    <message>
        <source>%1/%2 completed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop deleting files</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoadMoreView</name>
    <message>
        <source>Load More Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading more files...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainContent</name>
    <message>
        <source>%1 and %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading files...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a vector store or files from the sidebar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The secret store could not be read. API keys entered now are kept for this session only.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The secret store could not be read, so the API key of %1 is missing. API keys entered now are kept for this session only.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The secret store could not be read, so the API keys of %1 are missing. API keys entered now are kept for this session only.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The API key of %1 could not be read. Enter it again with Edit Profile…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The API keys of %1 could not be read. Enter them again with Edit Profile…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Profile…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not reach %1:%2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The service answered with status %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the vector stores</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not load %1 of &quot;%2&quot;: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not list the files of every vector store, so &quot;Not in Any Store&quot; and &quot;Failed to Index&quot; are not shown: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not in Any Store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to Index</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MenuController</name>
    <message>
        <source>About Vestrova</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help and Feedback</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MessageBar</name>
    <message>
        <source>Dismiss</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NewStoreDialog</name>
    <message>
        <source>New Vector Store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name of the store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add the selected account files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expire after</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expire after inactivity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> days without activity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Days without activity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Add the %Ln selected account file(s)</source>
        <translation>
            <numerusform>Add the %Ln selected account file</numerusform>
            <numerusform>Add the %Ln selected account files</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PreferencesDialog</name>
    <message>
        <source>Preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retries after a failed request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retries after a failed request:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A request that fails on the network, times out or meets a busy service is sent again up to this many times.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProfileEditor</name>
    <message>
        <source>Authentication failed. Please check your API key.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access forbidden. Your API key may not have sufficient permissions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>API endpoint not found. Please check the Base URL.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too many requests. You&apos;ve exceeded your rate limit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server returned status code: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New API Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit API Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter profile name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter API key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OpenAI API Key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Base URL (Optional)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Leave Base URL empty to use the default OpenAI API endpoint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test Connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection test passed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save Changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter a profile name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter your OpenAI API Key.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The base URL is longer than %1 characters. Please enter a shorter URL or leave empty to use the default OpenAI endpoint.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter a valid URL or leave empty to use the default OpenAI endpoint.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Input Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Invalid URL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The API URL is not properly formatted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to connect: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Success</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection successful! API is responding correctly.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>API Error (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure you want to delete this profile? This action cannot be undone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keys cannot be saved on this system; they are kept until Quenfold quits.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This profile was restored without its API key. Please enter it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter your OpenAI API Key to continue.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProfileMenuButton</name>
    <message>
        <source>Profiles</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProfileSidebarView</name>
    <message>
        <source>Profiles and vector stores</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Profiles Configured</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a profile to get started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FILES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VECTOR STORES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No vector stores</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading stores...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Current Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Showing the first %1 of %2 vector stores</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Vector Store ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not in Any Store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to Index</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Could not list every store: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation type="unfinished">%1 files</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Listing stores: %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel Listing Stores</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop listing the files of every vector store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled: %1 of %2 stores listed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vector stores not loaded</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PurposePickerView</name>
    <message>
        <source>Used in the Assistants API</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Used in the Batch API</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Used for fine-tuning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images used for vision fine-tuning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flexible file type for any purpose</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Used for eval data sets</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Select the purpose for these %Ln files. This determines how the files can be used in the OpenAI API.</source>
        <translation>
            <numerusform>Select the purpose for this %Ln file. This determines how the file can be used in the OpenAI API.</numerusform>
            <numerusform>Select the purpose for these %Ln files. This determines how the files can be used in the OpenAI API.</numerusform>
        </translation>
    </message>
    <message>
        <source>Select the purpose for this file. This determines how the file can be used in the OpenAI API.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Upload %Ln Files</source>
        <translation>
            <numerusform>Upload %Ln File</numerusform>
            <numerusform>Upload %Ln Files</numerusform>
        </translation>
    </message>
    <message>
        <source>Upload File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select File Purpose</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File purpose</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cancelled</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SpinnerWidget</name>
    <message>
        <source>Progress</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StoreActions</name>
    <message>
        <source>New Vector Store…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Vector Store…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search This Store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save a Copy…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The vector store could not be created: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename Vector Store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New name of “%1”:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The vector store could not be renamed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking which files other stores hold… (%1 of %2 stores)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking which files other stores hold…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The vector store “%1” was not deleted: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete the vector store “%1”? %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Vector Store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Also delete its files from the account</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleting the files of “%1”… %2 of %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleted the vector store “%1”.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save a Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving a copy of “%1”… %2 of %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving a copy of “%1”…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved a copy of “%1” to %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No copy of “%1” was saved: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>It holds %Ln file(s)</source>
        <translation>
            <numerusform>It holds %Ln file</numerusform>
            <numerusform>It holds %Ln files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>With its files: %Ln file(s) are deleted from the account.</source>
        <translation>
            <numerusform>With its files: %Ln file is deleted from the account.</numerusform>
            <numerusform>With its files: %Ln files are deleted from the account.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) stay because other stores still hold them (%1).</source>
        <translation>
            <numerusform>%Ln file stays because other stores still hold it (%1).</numerusform>
            <numerusform>%Ln files stay because other stores still hold them (%1).</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>With its files: all %Ln file(s) are deleted from the account; no other store holds them.</source>
        <translation>
            <numerusform>With its files: its %Ln file is deleted from the account; no other store holds it.</numerusform>
            <numerusform>With its files: all %Ln files are deleted from the account; no other store holds them.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) deleted from the account.</source>
        <translation>
            <numerusform>%Ln file deleted from the account.</numerusform>
            <numerusform>%Ln files deleted from the account.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln file(s) kept for other stores.</source>
        <translation>
            <numerusform>%Ln file kept for other stores.</numerusform>
            <numerusform>%Ln files kept for other stores.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln of its files were deleted from the account.</source>
        <translation>
            <numerusform>%Ln of its files was deleted from the account.</numerusform>
            <numerusform>%Ln of its files were deleted from the account.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>StoreContentDialog</name>
    <message>
        <source>Contents of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indexed text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The store holds no text for this file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The contents could not be read: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%Ln part(s) as the store indexed them.</source>
        <translation>
            <numerusform>%Ln part as the store indexed it.</numerusform>
            <numerusform>%Ln parts as the store indexed them.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>StoreFilesSweep</name>
    <message>
        <source>The store files could not be listed.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StoreOperations</name>
    <message>
        <source>The base URL is not valid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another store deletion is still running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The stores of the account could not be listed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The files of a store could not be listed</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) could not be deleted; the store was kept.</source>
        <translation>
            <numerusform>%n file could not be deleted; the store was kept.</numerusform>
            <numerusform>%n files could not be deleted; the store was kept.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>StoreSearchPanel</name>
    <message>
        <source>Search This Store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search for…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Query</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number of results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rewrite query</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attribute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter attribute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comparison</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Matching text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searching…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 — score %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The search failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%Ln result(s).</source>
        <translation>
            <numerusform>%Ln result.</numerusform>
            <numerusform>%Ln results.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>UploadBatch</name>
    <message>
        <source>Not a local file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot create a private directory for the copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload failed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UploadCacheDirectory</name>
    <message>
        <source>Cannot create the folder for upload copies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot create a private folder for the upload copies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot lock the private folder for the upload copies</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UploadProgressPanel</name>
    <message>
        <source>%1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bytes sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files being uploaded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finished</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%Ln file</source>
        <translation>
            <numerusform>%Ln file</numerusform>
            <numerusform>%Ln file</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%Ln files</source>
        <translation>
            <numerusform>%Ln file</numerusform>
            <numerusform>%Ln files</numerusform>
        </translation>
    </message>
    <message>
        <source>Cancelling upload of %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uploading %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UploadSteps</name>
    <message>
        <source>Invalid response from server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to read file: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Upload failed with status code: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failed to add file to vector store with status code: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VectorStorePickerView</name>
    <message>
        <source>Loading vector stores</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vector stores</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vector store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Vector Stores Available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%Ln files</source>
        <translation>
            <numerusform>%Ln file</numerusform>
            <numerusform>%Ln files</numerusform>
        </translation>
    </message>
    <message>
        <source>Add Files to Vector Store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add File to Vector Store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a vector store from profile &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select where to add %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No vector stores found in profile &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No vector stores found for this file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add File</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Add %Ln Files</source>
        <translation>
            <numerusform>Add %Ln File</numerusform>
            <numerusform>Add %Ln Files</numerusform>
        </translation>
    </message>
    <message>
        <source>Created: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ViewModel</name>
    <message>
        <source>No API key</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The store belongs to another profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No profile</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
