#pragma once

#include <QByteArray>
#include <sys/types.h>

// What the system knows of the file system on a block device: as udev recorded it in its
// database, or as libblkid reads it from the device itself where this process may read it.

// A property udev recorded for the block device with this number ("ID_FS_TYPE",
// "ID_FS_LABEL_ENC"); null where udev has no record of it.
QByteArray udevProperty(dev_t device, const char* name);

// A value libblkid reads from the device at `devicePath` ("TYPE", "LABEL"); null where the
// device cannot be read or shows no such value.
QByteArray probedValue(const QByteArray& devicePath, const char* name);
