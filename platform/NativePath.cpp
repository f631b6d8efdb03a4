/*
 * Converts paths between the system's bytes and text that keeps every byte, and answers path
 * questions on that text. Bytes enter through pathFromNative and leave through nativePath, with
 * each stray byte carried between them as U+DC80 to U+DCFF; displayPath changes only what a user
 * sees. The working directory is read live until leaveWorkingDirectory succeeds. After that a
 * stored copy answers, so absolutePath keeps resolving relative paths against the folder the
 * process was in.
 */
#include "platform/NativePath.h"

#include "platform/FileNameEncoding.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A stray byte b stands in the text as this plus b, so byte 0xE9 becomes U+DCE9.
constexpr char16_t StrayByteBase = 0xDC00;

} // namespace

QString pathFromNative(QByteArrayView native) {
    DecodedName decoded = decodeName(native);
    if (!decoded.exact) {
        // Only the units that decodeName marks as stray are rewritten, each from the byte that
        // byteAt maps it back to; the rest of the decoded text stays as it is.
        for (qsizetype unit = 0; unit < decoded.text.size(); ++unit) {
            if (decoded.isStrayByte(unit)) {
                const auto byte =
                    static_cast<unsigned char>(native[decoded.byteAt[static_cast<size_t>(unit)]]);
                decoded.text[unit] = QChar(static_cast<char16_t>(StrayByteBase + byte));
            }
        }
    }
    return std::move(decoded.text);
}

std::optional<QByteArray> nativePath(QStringView path) {
    QByteArray native;
    native.reserve(path.size());
    qsizetype runStart = 0;
    // Ordinary text, surrogate pairs included, is gathered into runs, and each run is converted to
    // UTF-8 in one call; a stray byte ends the run. For example, "a", U+DCE9, "b" gives the bytes
    // 61, E9, 62.
    const auto flushRun = [&](qsizetype end) {
        native.append(path.sliced(runStart, end - runStart).toUtf8());
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        if (c.isHighSurrogate() && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (!c.isSurrogate())
            continue;
        // A lone surrogate outside U+DC80 to U+DCFF stands for no byte, so the whole path has
        // none.
        if (c.unicode() < StrayByteBase + 0x80 || c.unicode() > StrayByteBase + 0xFF)
            return std::nullopt;
        flushRun(i);
        native.append(static_cast<char>(c.unicode() - StrayByteBase));
        runStart = i + 1;
    }
    flushRun(path.size());
    return native;
}

QString displayPath(const QString& path) {
    QString shown = path;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i].isHighSurrogate() && i + 1 < shown.size() && shown[i + 1].isLowSurrogate())
            ++i;
        else if (shown[i].isSurrogate())
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

namespace {

// The working directory the process left, once it has left it: its bytes, or nothing with the
// errno that reading it gave.
struct LeftDirectory {
    std::optional<QByteArray> path;
    int error = 0;
};

// Empty until leaveWorkingDirectory has changed to the root; after that it is only read, without a
// lock.
std::optional<LeftDirectory>& leftDirectory() {
    static std::optional<LeftDirectory> left;
    return left;
}

std::optional<QByteArray> readCurrentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    // Starts at PATH_MAX and doubles on ERANGE; any other failure returns nothing and leaves
    // getcwd's errno in place.
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
    return QByteArray(buffer.data());
}

} // namespace

std::optional<QByteArray> nativeCurrentDirectory() {
    const std::optional<LeftDirectory>& left = leftDirectory();
    if (!left)
        return readCurrentDirectory();
    // The stored failure is put back into errno, so callers see the error that the first read
    // gave.
    if (!left->path)
        errno = left->error;
    return left->path;
}

void leaveWorkingDirectory() {
    // Only the first successful call stores a folder; a later call would otherwise store the root.
    if (leftDirectory())
        return;
    LeftDirectory left;
    left.path = readCurrentDirectory();
    // Taken before chdir can overwrite errno.
    left.error = errno;
    // The root is always there; should it not be reachable, the process stays where it is and
    // reads its working directory as before.
    if (::chdir("/") == 0)
        leftDirectory() = std::move(left);
}

QString currentDirectory() {
    const std::optional<QByteArray> native = nativeCurrentDirectory();
    return native ? pathFromNative(*native) : QString();
}

namespace {

// An absolute path resolved as the system resolves it, or nothing where a folder before a ".."
// cannot be reached.
std::optional<QByteArray> resolvedByTheSystem(QByteArrayView path) {
    QByteArray resolved; // no trailing separator: empty for the root
    for (qsizetype start = 0, end = 0; start < path.size(); start = end + 1) {
        end = path.indexOf('/', start);
        if (end < 0)
            end = path.size();
        const QByteArrayView part = path.sliced(start, end - start);
        if (part.isEmpty() || part == ".")
            continue;
        if (part != "..") {
            resolved += '/';
            resolved += part;
            continue;
        }
        if (resolved.isEmpty())
            continue; // the root is its own parent
        // The parent of the folder that the path so far leads to, whatever links it takes.
        const std::unique_ptr<char, decltype(&std::free)> real(
            ::realpath(resolved.constData(), nullptr), &std::free);
        struct stat status {};
        // A part that is a file, or is missing, makes ".." unreachable, just as the system would
        // refuse it.
        if (!real || ::stat(real.get(), &status) != 0 || !S_ISDIR(status.st_mode))
            return std::nullopt;
        resolved = real.get();
        resolved.truncate(resolved.lastIndexOf('/'));
    }
    if (resolved.isEmpty())
        resolved = "/";
    return resolved;
}

} // namespace

QString absolutePath(const QString& path) {
    QString absolute = path;
    if (!path.startsWith(u'/')) {
        const QString working = currentDirectory();
        // With no working directory, a relative path cannot be anchored and comes back untouched;
        // an empty path stands for the working directory itself.
        if (working.isEmpty())
            return path;
        absolute = path.isEmpty() ? working : working + u'/' + path;
    }
    const std::optional<QByteArray> native = nativePath(absolute);
    if (!native)
        return absolute;
    const std::optional<QByteArray> resolved = resolvedByTheSystem(*native);
    return resolved ? pathFromNative(*resolved) : absolute;
}

QString parentPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    // Both "/a" (separator at 0) and a name with no separator (-1) give the root; "/a/b" gives
    // "/a".
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString lastPathPart(const QString& path) {
    if (path == u"/")
        return path;
    return path.mid(path.lastIndexOf(u'/') + 1);
}

bool isFolder(const QString& path) {
    const std::optional<QByteArray> native = nativePath(path);
    struct stat status {};
    return native && ::stat(native->constData(), &status) == 0 && S_ISDIR(status.st_mode);
}
