#include "platform/VolumeIdentity.h"

#include "platform/DeviceProperties.h"
#include "platform/DirectoryHandle.h"
#include "platform/MountTable.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

QByteArray volumeIdOf(const DirectoryHandle& folder) {
    // A file system on a block device, FUSE ones mounted as "fuseblk" too, reports that device
    // as its own; others report a number of their own, with no device behind it.
    const dev_t device = folder.device();
    const bool onBlockDevice = major(device) != 0;
    if (onBlockDevice) {
        if (QByteArray recorded = udevProperty(device, "ID_FS_UUID"); !recorded.isEmpty())
            return recorded;
    }
    const std::optional<MountEntry> mount = mountOf(device, folder.path(), readMountTable());
    if (!mount)
        return {};
    // A FUSE driver that reads the device itself names it as the mount's source.
    struct stat source {};
    if (!onBlockDevice && mount->source.startsWith("/dev/") &&
        ::stat(mount->source.constData(), &source) == 0 && S_ISBLK(source.st_mode)) {
        if (QByteArray recorded = udevProperty(source.st_rdev, "ID_FS_UUID"); !recorded.isEmpty())
            return recorded;
    }
    return probedValue(mount->source, "UUID");
}
