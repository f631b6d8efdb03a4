/*
 * Reads file-system properties of a block device from two sources: udevProperty asks udev's
 * database by device number, and probedValue has libblkid read the device node. Each call makes
 * and frees its own udev or probe object through unique_ptr deleters, so nothing is kept between
 * calls, and every failure yields a null QByteArray.
 */
#include "platform/DeviceProperties.h"

#include <blkid/blkid.h>
#include <libudev.h>
#include <memory>

namespace {

// Two overloads let one deleter type serve both the context and the device.
struct UdevDeleter {
    void operator()(udev* context) const { udev_unref(context); }
    void operator()(udev_device* device) const { udev_device_unref(device); }
};
struct ProbeDeleter {
    void operator()(blkid_struct_probe* probe) const { blkid_free_probe(probe); }
};

} // namespace

QByteArray udevProperty(dev_t device, const char* name) {
    const std::unique_ptr<udev, UdevDeleter> context(udev_new());
    if (!context)
        return {};
    const std::unique_ptr<udev_device, UdevDeleter> entry(
        udev_device_new_from_devnum(context.get(), 'b', device));
    if (!entry)
        return {};
    const char* value = udev_device_get_property_value(entry.get(), name);
    // The value is copied while entry still lives, since the returned pointer belongs to the
    // device object.
    return value ? QByteArray(value) : QByteArray();
}

QByteArray probedValue(const QByteArray& devicePath, const char* name) {
    // Paths outside /dev/ are refused before libblkid opens anything.
    if (!devicePath.startsWith("/dev/"))
        return {};
    const std::unique_ptr<blkid_struct_probe, ProbeDeleter> probe(
        blkid_new_probe_from_filename(devicePath.constData()));
    // Any nonzero answer of the safe probe, whether an error, nothing found or an ambiguous
    // result, gives null.
    if (!probe || blkid_do_safeprobe(probe.get()) != 0)
        return {};
    const char* value = nullptr;
    if (blkid_probe_lookup_value(probe.get(), name, &value, nullptr) != 0 || !value)
        return {};
    return {value};
}
