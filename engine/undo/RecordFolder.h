#pragma once

#include "platform/DirectoryHandle.h"
#include "platform/Failure.h"
#include "platform/UniqueFd.h"

#include <QByteArray>
#include <memory>
#include <vector>

// An exclusive lock on a file of a record folder, held while this lives. The system drops it
// when the process ends, however it ends, so a lock that can be taken means that no process is
// working on the file.
class FileLock {
public:
    explicit FileLock(UniqueFd fd)
        : m_fd(std::move(fd)) {}

private:
    UniqueFd m_fd;
};

// A file written whole and flushed to the disk under a temporary name, locked, waiting to be put
// in place. Removed when it goes away unpublished.
class StagedFile {
public:
    StagedFile(std::shared_ptr<const DirectoryHandle> folder, QByteArray temporaryName,
               UniqueFd fd);
    StagedFile(StagedFile&&) noexcept = default;
    StagedFile& operator=(StagedFile&&) noexcept = default;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    ~StagedFile();

    // Whether publishing replaces a file already under the name.
    enum class Taken { Replaced, Refused };
    // Renames it into place as `name` and flushes the folder, so that the file survives a power
    // cut from then on. With Taken::Refused a name already taken is refused (AlreadyExists) and
    // the file stays staged, to be published under another name.
    Status publish(const QByteArray& name, Taken taken);
    // The lock taken when the file was staged, kept past its publication.
    FileLock keepLock() &&;

private:
    std::shared_ptr<const DirectoryHandle> m_folder;
    QByteArray m_temporaryName;
    UniqueFd m_fd;
    bool m_published = false;
};

// A folder of small files that the program keeps for itself. Each file appears whole or not at
// all, and once written it survives a crash or a power cut: it is written under a temporary name,
// flushed, renamed into place with the rename the batches use, and then the folder is flushed
// too. The folder is trusted only as a private one: a folder of the user's, not a link, that no
// one else may write to; and a file in it only as a regular file of the user's, opened without
// following a link and without waiting on a FIFO.
class RecordFolder {
public:
    // Opens the folder, first creating it and any missing folder above it, for the user alone.
    static Result<RecordFolder> openOrCreate(const QByteArray& path);
    // Opens the folder where it exists. A folder that is not private fails with
    // JournalFolderNotPrivate, without a subject.
    static Result<RecordFolder> open(const QByteArray& path);

    const QByteArray& path() const { return m_path; }

    // The names of its files, temporary ones left out, in no particular order.
    Result<std::vector<QByteArray>> fileNames() const;
    // The content of a file, cut after maxSize + 1 bytes: a longer result means a larger file.
    // Anything but a regular file of the user's fails with JournalNotRegularFile, unread.
    Result<QByteArray> read(const QByteArray& name, qsizetype maxSize) const;
    // Writes `content` to a new temporary file, flushed to the disk and locked.
    Result<StagedFile> stage(const QByteArray& content) const;
    Status remove(const QByteArray& name) const;
    // The file's lock, or EWOULDBLOCK while another open file holds it; fails as read() does
    // for anything but a regular file of the user's.
    Result<FileLock> tryLock(const QByteArray& name) const;
    // Removes temporary files that a process ended before publishing, once no one holds them.
    void removeAbandonedTemporaries() const;

private:
    RecordFolder(std::shared_ptr<const DirectoryHandle> folder, QByteArray path)
        : m_folder(std::move(folder))
        , m_path(std::move(path)) {}

    std::shared_ptr<const DirectoryHandle> m_folder;
    QByteArray m_path;
};
