#pragma once

// Real files in real temporary directories, addressed by their exact bytes.

#include "platform/NativePath.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <unistd.h>

namespace testfiles {

// A folder's path keeps its exact bytes, as the program's own paths do.
inline QByteArray nativePath(const QString& directory, const QByteArray& name) {
    return ::nativePath(directory).value_or(directory.toUtf8()) + '/' + name;
}

// Creates a file whose content is its own name, so a test can tell every file apart afterwards.
inline void writeFile(const QString& directory, const QByteArray& name,
                      const QByteArray& content = {}) {
    const QByteArray path = nativePath(directory, name);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    QVERIFY2(fd >= 0, path.constData());
    const QByteArray data = content.isNull() ? name : content;
    QCOMPARE(::write(fd, data.constData(), static_cast<size_t>(data.size())),
             static_cast<ssize_t>(data.size()));
    ::close(fd);
}

inline void writeFiles(const QString& directory, const QByteArrayList& names) {
    for (const QByteArray& name : names)
        writeFile(directory, name);
}

inline QByteArray readFile(const QString& directory, const QByteArray& name) {
    const QByteArray path = nativePath(directory, name);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray data;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, got);
    ::close(fd);
    return data;
}

// Every entry of the directory but "." and "..", hidden ones included, sorted by bytes.
inline QByteArrayList entries(const QString& directory) {
    QByteArrayList names;
    DIR* dir = ::opendir(::nativePath(directory).value_or(directory.toUtf8()).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The entries of the directory once the FUSE library of its file system, if it has one, has let
// go of every file it hides: a file replaced or removed while still open (a reservation just
// closed, say) is kept under a name of the library's own, ".fuse_hidden…", until the release of
// it, which the kernel sends behind the close, reaches the library; it then goes by itself.
inline QByteArrayList settledEntries(const QString& directory) {
    const auto hidesAny = [](const QByteArrayList& names) {
        return std::any_of(names.cbegin(), names.cend(),
                           [](const QByteArray& name) { return name.startsWith(".fuse_hidden"); });
    };
    QByteArrayList names = entries(directory);
    for (int tries = 0; tries < 500 && hidesAny(names); ++tries) {
        QTest::qSleep(10);
        names = entries(directory);
    }
    return names;
}

// Each entry's name mapped to its content.
inline std::map<QByteArray, QByteArray> snapshot(const QString& directory) {
    std::map<QByteArray, QByteArray> contents;
    for (const QByteArray& name : settledEntries(directory))
        contents[name] = readFile(directory, name);
    return contents;
}

// Removes every file of the directory by its exact name, which QTemporaryDir cannot do for a
// name that is not valid UTF-8.
inline void removeAll(const QString& directory) {
    for (const QByteArray& name : entries(directory))
        ::unlink(nativePath(directory, name).constData());
}

} // namespace testfiles
