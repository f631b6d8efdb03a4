#pragma once

#include <QByteArrayView>
#include <QString>
#include <sys/types.h>

struct MountEntry;

// The label of the file system a mount shows, the name file managers give the volume: as udev
// recorded it, else as read from the device where this process may read it, else the name of its
// link in /dev/disk/by-label. Empty where the mount has no block device or its file system no
// label. Control characters are shown as their symbols.
QString volumeLabel(const MountEntry& mount);

// The label whose link in `folder`, laid out as /dev/disk/by-label, leads to the block device
// numbered `device`; empty where none does.
QString labelFromLinks(dev_t device, const QString& folder);

// Text as udev writes it into link names and its *_ENC properties, bytes it deems unsafe (a
// space, a slash) written as \xNN, read back; the bytes are UTF-8.
QString decodeUdevText(QByteArrayView text);
