#include "platform/DeviceProperties.h"

#include <blkid/blkid.h>
#include <dlfcn.h>
#include <libudev.h>
#include <memory>

namespace {

// libudev and libblkid are loaded the first time a property is asked for, and stay loaded: most
// runs of the command line never ask, and each would pay at its start for loading them.
struct LibraryCloser {
    void operator()(void* handle) const { ::dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

template <typename Function> Function* symbolOf(const LibraryHandle& library, const char* name) {
    // dlsym gives every symbol as a data pointer; POSIX guarantees that a function's converts.
    return library ? reinterpret_cast<Function*>(::dlsym(library.get(), name)) : nullptr;
}

struct Udev {
    LibraryHandle library{::dlopen("libudev.so.1", RTLD_LAZY | RTLD_LOCAL)};
    decltype(udev_new)* create = symbolOf<decltype(udev_new)>(library, "udev_new");
    decltype(udev_unref)* unref = symbolOf<decltype(udev_unref)>(library, "udev_unref");
    decltype(udev_device_new_from_devnum)* deviceByNumber =
        symbolOf<decltype(udev_device_new_from_devnum)>(library, "udev_device_new_from_devnum");
    decltype(udev_device_unref)* unrefDevice =
        symbolOf<decltype(udev_device_unref)>(library, "udev_device_unref");
    decltype(udev_device_get_property_value)* property =
        symbolOf<decltype(udev_device_get_property_value)>(library,
                                                           "udev_device_get_property_value");

    bool loaded() const { return create && unref && deviceByNumber && unrefDevice && property; }
};

struct Blkid {
    LibraryHandle library{::dlopen("libblkid.so.1", RTLD_LAZY | RTLD_LOCAL)};
    decltype(blkid_new_probe_from_filename)* probeFile =
        symbolOf<decltype(blkid_new_probe_from_filename)>(library, "blkid_new_probe_from_filename");
    decltype(blkid_do_safeprobe)* probe =
        symbolOf<decltype(blkid_do_safeprobe)>(library, "blkid_do_safeprobe");
    decltype(blkid_probe_lookup_value)* value =
        symbolOf<decltype(blkid_probe_lookup_value)>(library, "blkid_probe_lookup_value");
    decltype(blkid_free_probe)* free =
        symbolOf<decltype(blkid_free_probe)>(library, "blkid_free_probe");

    bool loaded() const { return probeFile && probe && value && free; }
};

const Udev& udevLibrary() {
    static const Udev library;
    return library;
}

const Blkid& blkidLibrary() {
    static const Blkid library;
    return library;
}

} // namespace

QByteArray udevProperty(dev_t device, const char* name) {
    const Udev& udev = udevLibrary();
    if (!udev.loaded())
        return {};
    const auto unrefContext = [&udev](struct udev* context) {
        udev.unref(context);
    };
    const std::unique_ptr<struct udev, decltype(unrefContext)> context(udev.create(), unrefContext);
    if (!context)
        return {};
    const auto unrefDevice = [&udev](udev_device* entry) {
        udev.unrefDevice(entry);
    };
    const std::unique_ptr<udev_device, decltype(unrefDevice)> entry(
        udev.deviceByNumber(context.get(), 'b', device), unrefDevice);
    if (!entry)
        return {};
    const char* value = udev.property(entry.get(), name);
    return value ? QByteArray(value) : QByteArray();
}

QByteArray probedValue(const QByteArray& devicePath, const char* name) {
    if (!devicePath.startsWith("/dev/"))
        return {};
    const Blkid& blkid = blkidLibrary();
    if (!blkid.loaded())
        return {};
    const auto freeProbe = [&blkid](blkid_struct_probe* probe) {
        blkid.free(probe);
    };
    const std::unique_ptr<blkid_struct_probe, decltype(freeProbe)> probe(
        blkid.probeFile(devicePath.constData()), freeProbe);
    if (!probe || blkid.probe(probe.get()) != 0)
        return {};
    const char* value = nullptr;
    if (blkid.value(probe.get(), name, &value, nullptr) != 0 || !value)
        return {};
    return {value};
}
