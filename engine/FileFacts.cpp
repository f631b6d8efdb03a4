#include "engine/FileFacts.h"

#include "platform/NativePath.h"

#include <array>
#include <charconv>
#include <exiv2/exiv2.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>
#include <unistd.h>

namespace {

// A descriptor closed when it goes out of scope.
class OpenFile {
public:
    explicit OpenFile(int fd)
        : m_fd(fd) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// "YYYY:MM:DD HH:MM:SS", as EXIF writes a date; a camera that knew no time leaves blanks or
// zeros, which are no date.
std::optional<std::tm> exifDate(const std::string& text) {
    std::tm date{};
    // Six numbers of up to 4, 2, 2, 2, 2, 2 digits, each followed by its separator, then nothing.
    constexpr std::array<int, 6> widths{4, 2, 2, 2, 2, 2};
    constexpr std::array<char, 6> separators{':', ':', ' ', ':', ':', '\0'};
    std::array<int, 6> fields{};
    const char* at = text.c_str();
    const char* const end = at + text.size();
    for (size_t field = 0; field < fields.size(); ++field) {
        const char* digitsEnd = at;
        while (digitsEnd != end && digitsEnd - at < widths[field] && *digitsEnd >= '0' &&
               *digitsEnd <= '9')
            ++digitsEnd;
        if (digitsEnd == at || std::from_chars(at, digitsEnd, fields[field]).ptr != digitsEnd)
            return std::nullopt;
        at = digitsEnd;
        if (separators[field] == '\0')
            break;
        if (at == end || *at != separators[field])
            return std::nullopt;
        ++at;
    }
    if (at != end)
        return std::nullopt;
    const auto [year, month, day, hour, minute, second] = fields;
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 ||
        second > 60 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    date.tm_year = year - 1900;
    date.tm_mon = month - 1;
    date.tm_mday = day;
    date.tm_hour = hour;
    date.tm_min = minute;
    date.tm_sec = second;
    date.tm_isdst = -1;
    // The day of the week and of the year, for the formats that show them.
    std::tm normalized = date;
    if (std::mktime(&normalized) != -1) {
        date.tm_wday = normalized.tm_wday;
        date.tm_yday = normalized.tm_yday;
    }
    return date;
}

// The path by which a library that opens files by path reads the file already open.
std::string pathOfOpenFile(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

void readTaken(int fd, FileFacts& facts) {
    // The library's warnings about damaged files are its own; what the user reads is ours.
    static const bool quiet = [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        return true;
    }();
    (void)quiet;
    try {
        const auto image = Exiv2::ImageFactory::open(pathOfOpenFile(fd), false);
        if (!image.get())
            return;
        image->readMetadata();
        facts.taken = FileFacts::Taken::NoDate;
        const Exiv2::ExifData& exif = image->exifData();
        const auto found = exif.findKey(Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"));
        if (found == exif.end())
            return;
        if (const std::optional<std::tm> date = exifDate(found->toString())) {
            facts.taken = FileFacts::Taken::Found;
            facts.takenAt = *date;
        }
    } catch (const std::exception&) {
        // Not an image the library reads, or one too damaged to read: as NotImage or NoDate.
    }
}

void readTags(int fd, FileFacts& facts) {
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return;
    // The stream closes its own descriptor.
    TagLib::FileStream stream(own, true);
    if (!stream.isOpen())
        return;
    const TagLib::FileRef file(&stream, false);
    const TagLib::Tag* tag = file.isNull() ? nullptr : file.tag();
    if (!tag)
        return;
    const auto text = [](const TagLib::String& value) {
        return QString::fromStdString(value.to8Bit(true)).trimmed();
    };
    facts.tags = FileFacts::Tags{text(tag->artist()), text(tag->album()), text(tag->title()),
                                 tag->track(), tag->year()};
}

} // namespace

FileFactsReader::FileFactsReader(std::shared_ptr<const DirectoryHandle> folder, QString folderPath,
                                 FileFactsWanted wanted)
    : m_folder(std::move(folder))
    , m_folderPath(std::move(folderPath))
    , m_folderName(lastPathPart(m_folderPath))
    , m_wanted(wanted) {}

int FileFactsReader::folderFd() {
    if (!m_folder) {
        Result<DirectoryHandle> opened = DirectoryHandle::open(m_folderPath);
        if (!opened.ok())
            return -1;
        m_folder = std::make_shared<const DirectoryHandle>(std::move(opened.value()));
    }
    if (m_folder->fd() < 0 && !m_folder->reopen().ok())
        return -1;
    return m_folder->fd();
}

const FileFacts& FileFactsReader::of(const ListedName& file) {
    const QByteArray name = file.nativeName();
    auto found = m_read.constFind(name);
    if (found == m_read.cend())
        found = m_read.insert(name, read(name));
    return *found;
}

FileFacts FileFactsReader::read(const QByteArray& name) {
    FileFacts facts;
    const int folder = folderFd();
    if (folder < 0 || m_wanted == 0)
        return facts;
    struct stat status {};
    if (!wants(m_wanted, FileFact::Taken) && !wants(m_wanted, FileFact::Tags)) {
        if (::fstatat(folder, name.constData(), &status, 0) == 0)
            facts.status = FileFacts::Status{status.st_mtim, status.st_size};
        return facts;
    }
    // Opened without waiting: what is no regular file (a FIFO put in the file's place since the
    // listing) is looked at and left.
    const OpenFile file(
        ::openat(folder, name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd() < 0) {
        // A file that cannot be read still has its times.
        if (wants(m_wanted, FileFact::Status) &&
            ::fstatat(folder, name.constData(), &status, 0) == 0)
            facts.status = FileFacts::Status{status.st_mtim, status.st_size};
        return facts;
    }
    if (::fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode))
        return facts;
    facts.status = FileFacts::Status{status.st_mtim, status.st_size};
    if (wants(m_wanted, FileFact::Taken))
        readTaken(file.fd(), facts);
    if (wants(m_wanted, FileFact::Tags))
        readTags(file.fd(), facts);
    return facts;
}
