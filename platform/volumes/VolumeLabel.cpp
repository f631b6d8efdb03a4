/*
 * Finds a volume's label by trying several sources in turn: udev's encoded label property, decoded
 * from its \xNN escapes; udev's plain label property; a probe of the device; and finally the names
 * of the links in /dev/disk/by-label. Each label found is trimmed and passed through
 * displayName(). Only mounts whose source is a block device node have a label.
 */
#include "platform/volumes/VolumeLabel.h"

#include "platform/DeviceProperties.h"
#include "platform/FileNameEncoding.h"
#include "platform/MountTable.h"

#include <QDir>
#include <sys/stat.h>

namespace {

// The labels of FAT volumes are padded with spaces.
QString shown(const QString& label) {
    // "DATA       " becomes "DATA".
    return displayName(label.trimmed());
}

// The block device a node stands for, following links; nothing for anything else.
std::optional<dev_t> blockDeviceAt(const QByteArray& path) {
    struct stat status {};
    // stat() follows links, so a by-label link yields the device it leads to; st_rdev is the
    // number of that device.
    if (::stat(path.constData(), &status) != 0 || !S_ISBLK(status.st_mode))
        return std::nullopt;
    return status.st_rdev;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

QString decodeUdevText(QByteArrayView text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // All four characters must be there: a trailing "\x2" is kept as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const int high = hexDigit(text[i + 2]);
            const int low = hexDigit(text[i + 3]);
            if (high >= 0 && low >= 0) {
                // "My\x20Disk" gives "My Disk".
                bytes.append(static_cast<char>(high * 16 + low));
                // This skips 'x' and both digits; the loop's ++i moves past the last of them.
                i += 3;
                continue;
            }
        }
        bytes.append(text[i]);
    }
    // Bytes are gathered first, so a character written as several escapes decodes as one.
    return QString::fromUtf8(bytes);
}

QString labelFromLinks(dev_t device, const QString& folder) {
    const QDir links(folder);
    const QStringList names =
        links.entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        // An entry that is not a block device gives nullopt, which never equals `device`.
        if (blockDeviceAt(links.filePath(name).toUtf8()) == device)
            return shown(decodeUdevText(name.toUtf8()));
    }
    return {};
}

QString volumeLabel(const MountEntry& mount) {
    if (!mount.source.startsWith("/dev/"))
        return {};
    const std::optional<dev_t> device = blockDeviceAt(mount.source);
    if (!device)
        return {};
    // udev keeps the label as written in its encoded form; the plain form has spaces replaced.
    if (const QByteArray encoded = udevProperty(*device, "ID_FS_LABEL_ENC"); !encoded.isEmpty())
        return shown(decodeUdevText(encoded));
    if (const QByteArray plain = udevProperty(*device, "ID_FS_LABEL"); !plain.isEmpty())
        return shown(QString::fromUtf8(plain));
    if (const QByteArray probed = probedValue(mount.source, "LABEL"); !probed.isEmpty())
        return shown(QString::fromUtf8(probed));
    // Used last, only when neither udev nor the probe gave a label.
    return labelFromLinks(*device, QStringLiteral("/dev/disk/by-label"));
}
