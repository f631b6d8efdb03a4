#include "platform/MountTable.h"

#include "platform/NativePath.h"
#include "platform/ReadToEnd.h"
#include "platform/UniqueFd.h"

#include <QList>
#include <algorithm>
#include <fcntl.h>
#include <sys/sysmacros.h>

namespace {

// Mount points and sources escape space, tab, newline and backslash as octal (\040).
QByteArray unescaped(const QByteArray& field) {
    QByteArray text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.sliced(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 256) {
                text.append(static_cast<char>(code));
                i += 3;
                continue;
            }
        }
        text.append(field[i]);
    }
    return text;
}

// A line: id parent major:minor root mount-point options [optional fields] - type source super.
std::optional<MountEntry> parseLine(const QByteArray& line) {
    const QList<QByteArray> fields = line.split(' ');
    const qsizetype separator = fields.indexOf(QByteArray("-"));
    if (separator < 6 || separator + 3 >= fields.size())
        return std::nullopt;
    const QList<QByteArray> numbers = fields[2].split(':');
    if (numbers.size() != 2)
        return std::nullopt;
    bool majorOk = false;
    bool minorOk = false;
    const unsigned int major = numbers[0].toUInt(&majorOk);
    const unsigned int minor = numbers[1].toUInt(&minorOk);
    if (!majorOk || !minorOk)
        return std::nullopt;
    MountEntry entry;
    entry.device = makedev(major, minor);
    entry.mountPoint = pathFromNative(unescaped(fields[4]));
    entry.type = fields[separator + 1];
    entry.source = unescaped(fields[separator + 2]);
    entry.superOptions = fields[separator + 3];
    return entry;
}

} // namespace

bool MountEntry::hasOption(QByteArrayView option) const {
    const QList<QByteArray> options = superOptions.split(',');
    return std::any_of(options.cbegin(), options.cend(),
                       [option](const QByteArray& part) { return part == option; });
}

std::vector<MountEntry> readMountTable() {
    // Read with the system's own calls: a command-line run reads it once, and a file object
    // would cost it more than the reading does.
    const UniqueFd file(::open(MountTableFile.data(), O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        return {};
    // The table is a file of the kernel's: read in large parts, it is a consistent snapshot.
    constexpr qsizetype LargestTable = qsizetype{64} << 20;
    const Result<QByteArray> text = readToEnd(file.get(), LargestTable);
    if (!text.ok())
        return {};
    return parseMountTable(text.value());
}

std::vector<MountEntry> parseMountTable(QByteArrayView text) {
    std::vector<MountEntry> table;
    for (const QByteArray& line : text.toByteArray().split('\n')) {
        if (auto entry = parseLine(line))
            table.push_back(*std::move(entry));
    }
    return table;
}

std::optional<MountEntry> mountOf(dev_t device, const QString& path,
                                  const std::vector<MountEntry>& table) {
    const auto holds = [&path](const MountEntry& entry) {
        return entry.mountPoint == u"/" || path == entry.mountPoint ||
               path.startsWith(entry.mountPoint + u'/');
    };
    std::optional<MountEntry> best;
    for (const MountEntry& entry : table) {
        if (entry.device != device)
            continue;
        const bool better =
            !best || (holds(entry) && !holds(*best)) ||
            (holds(entry) == holds(*best) && entry.mountPoint.size() > best->mountPoint.size());
        if (better)
            best = entry;
    }
    return best;
}
