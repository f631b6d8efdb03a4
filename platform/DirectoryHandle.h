#pragma once

#include "SystemError.h"

#include <QByteArray>
#include <QString>

// Opens a directory for reading: a descriptor the caller owns, or why it cannot be opened.
Result<int> openDirectoryDescriptor(const QString& path);

// An open directory. Every rename through it happens inside that directory, whatever the names
// hold, so no rename can move a file elsewhere. Closes the descriptor when it goes away.
class DirectoryHandle {
public:
    static Result<DirectoryHandle> open(const QString& path);

    DirectoryHandle(DirectoryHandle&& other) noexcept;
    DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;
    ~DirectoryHandle();

    int fd() const { return m_fd; }

    // Renames the entry `from` to `to`, never replacing another entry: the check and the move are
    // one operation. A change of case alone works where the file system ignores case.
    Status renameNoReplace(QByteArrayView from, QByteArrayView to) const;

private:
    explicit DirectoryHandle(int fd)
        : m_fd(fd) {}

    int moveWithoutReplacing(const QByteArray& from, const QByteArray& to) const;
    int moveByLink(const QByteArray& from, const QByteArray& to) const;
    int moveAfterCheck(const QByteArray& from, const QByteArray& to) const;
    bool sameEntry(const QByteArray& a, const QByteArray& b) const;
    Status moveThroughTemporaryName(const QByteArray& from, const QByteArray& to) const;

    int m_fd = -1;
};
