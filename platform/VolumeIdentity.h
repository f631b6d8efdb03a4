#pragma once

#include <QByteArray>

class DirectoryHandle;

// The identity the volume that holds the open folder keeps for itself: the UUID (or serial
// number) of the file system on its block device, as udev recorded it or as libblkid reads it
// from the device. Device and inode numbers repeat from volume to volume: a second memory card in
// the same reader can show the same folder under the same numbers. Empty where the folder lies
// on no block device (tmpfs, a network share) or the identity cannot be read.
QByteArray volumeIdOf(const DirectoryHandle& folder);
