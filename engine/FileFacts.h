#pragma once

#include "platform/DirectoryHandle.h"
#include "platform/FileList.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <ctime>
#include <memory>
#include <optional>

// What a rule may ask of a file beyond its name: its times and size, the date a photo was taken
// and the tags of a song. Each is read only where asked for.
struct FileFacts {
    // The file's own times and size, as the system keeps them; none where it could not be looked
    // at.
    struct Status {
        timespec modified{};
        qint64 size = 0;
    };
    // The date a photo was taken, as its camera wrote it (no time zone: the camera's clock).
    enum class Taken { Found, NoDate, NotImage };
    struct Tags {
        QString artist;
        QString album;
        QString title;
        unsigned track = 0; // 0: none
        unsigned year = 0;  // 0: none
    };

    std::optional<Status> status;
    Taken taken = Taken::NotImage;
    std::tm takenAt{};        // where Taken::Found
    std::optional<Tags> tags; // none where the file holds no tags TagLib reads
};

// Which facts a rule asks for, as flags.
enum class FileFact : unsigned { Status = 1, Taken = 2, Tags = 4 };
using FileFactsWanted = unsigned;
constexpr FileFactsWanted operator|(FileFact a, FileFact b) {
    return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}
constexpr bool wants(FileFactsWanted wanted, FileFact fact) {
    return (wanted & static_cast<unsigned>(fact)) != 0;
}

// Reads the facts a rule asks for of the files of one folder, each file once: a plan asks again
// for the same file (to order it, to number it, to name it) and gets what was read. Files are
// opened in the folder listed, by their exact names, never waiting on what is no regular file. The
// reading waits on the disk: it runs where the plan is built, never on the window's thread.
class FileFactsReader {
public:
    FileFactsReader(std::shared_ptr<const DirectoryHandle> folder, QString folderPath,
                    FileFactsWanted wanted);

    const FileFacts& of(const ListedName& file);
    // The name of the folder the files lie in.
    const QString& folderName() const { return m_folderName; }

private:
    FileFacts read(const QByteArray& name);
    int folderFd();

    std::shared_ptr<const DirectoryHandle> m_folder;
    QString m_folderPath;
    QString m_folderName;
    FileFactsWanted m_wanted = 0;
    QHash<QByteArray, FileFacts> m_read;
};
