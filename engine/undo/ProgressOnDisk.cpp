#include "engine/undo/ProgressOnDisk.h"

#include "engine/undo/UndoJournal.h"
#include "platform/DirectoryEntries.h"
#include "platform/EntryNow.h"
#include "platform/FileNameEncoding.h"
#include "platform/OwnNames.h"
#include "platform/SystemCalls.h"

#include <QHash>
#include <QSet>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// File systems that keep times to two seconds round a file's time down.
constexpr qint64 TimeSlackSeconds = 2;

enum class Expected : quint8 { Unknown, Present, Absent };

// The names of the lines, each with what is on disk and what a given count of lines done would
// leave there, and how many of them disagree.
class NameStates {
public:
    void add(const QByteArray& name, Expected expected) {
        if (!m_index.contains(name)) {
            m_index.insert(name, static_cast<qsizetype>(m_names.size()));
            m_names.push_back({name, expected, false});
        }
    }

    void readDisk(const QSet<QByteArray>& onDisk) {
        for (State& state : m_names) {
            state.present = onDisk.contains(state.name);
            m_disagreeing += disagrees(state);
        }
    }

    void expect(const QByteArray& name, Expected expected) {
        State& state = m_names[static_cast<size_t>(m_index.value(name))];
        m_disagreeing -= disagrees(state);
        state.expected = expected;
        m_disagreeing += disagrees(state);
    }

    bool allAgree() const { return m_disagreeing == 0; }

private:
    struct State {
        QByteArray name;
        Expected expected;
        bool present;
    };
    static int disagrees(const State& state) {
        return state.expected != Expected::Unknown &&
               (state.expected == Expected::Present) != state.present;
    }

    QHash<QByteArray, qsizetype> m_index;
    std::vector<State> m_names;
    qsizetype m_disagreeing = 0;
};

// The one count of lines done that leaves exactly these names, or nothing where none or several
// do.
std::optional<qsizetype> fittingCount(const QSet<QByteArray>& onDisk,
                                      const std::vector<JournalLine>& lines) {
    // Before the first line, every old name is there; a new name that no earlier line frees is
    // not known to be anywhere until its line gives it.
    NameStates names;
    for (const JournalLine& line : lines) {
        names.add(line.oldName, Expected::Present);
        names.add(line.newName, Expected::Unknown);
    }
    names.readDisk(onDisk);
    std::optional<qsizetype> fits;
    qsizetype fitting = 0;
    for (qsizetype done = 0;; ++done) {
        if (names.allAgree()) {
            fits = done;
            ++fitting;
        }
        if (done == static_cast<qsizetype>(lines.size()))
            break;
        const JournalLine& line = lines[static_cast<size_t>(done)];
        names.expect(line.oldName, Expected::Absent);
        names.expect(line.newName, Expected::Present);
    }
    if (fitting != 1)
        return std::nullopt;
    return fits;
}

// Whether an entry is the program's own, as far as can be proven.
enum class Ownership { Proven, Doubtful, Foreign };

// Reads what the listing does not tell of the few entries a half-done line may have left.
class HalfDoneLine {
public:
    HalfDoneLine(const DirectoryHandle& folder, const QDateTime& since)
        : m_folder(folder)
        , m_since(since.toSecsSinceEpoch() - TimeSlackSeconds) {}

    // An entry under one of the batch's own names: its name proves it the program's own, where
    // it holds nothing of the user's: empty, or a second link to `file`.
    Ownership underOwnName(const QByteArray& name, const QByteArray& file) const {
        const std::optional<EntryNow> entry = entryNow(m_folder, name);
        if (!entry)
            return Ownership::Foreign;
        if (entry->isEmptyFileOfUser() || (!file.isEmpty() && linkedTo(*entry, file)))
            return Ownership::Proven;
        return Ownership::Doubtful;
    }

    // An entry under a name the line was taking for `file`: a reservation, an empty file of the
    // user's made since the work began, or a second link to the file.
    Ownership reserving(const QByteArray& name, const QByteArray& file) const {
        const std::optional<EntryNow> entry = entryNow(m_folder, name);
        if (!entry)
            return Ownership::Foreign;
        if (linkedTo(*entry, file) ||
            (entry->isEmptyFileOfUser() && entry->modifiedSeconds >= m_since))
            return Ownership::Proven;
        return entry->isEmptyFileOfUser() ? Ownership::Doubtful : Ownership::Foreign;
    }

    // Whether the entry is the line's file, as far as the record tells (see whyNotLineFile()).
    bool isLineFile(const QByteArray& name, const JournalLine& line) const {
        const std::optional<EntryNow> entry = entryNow(m_folder, name);
        return entry && !whyNotLineFile(entry->type, entry->inode, line);
    }

    // Whether both names are links to one file.
    bool linked(const QByteArray& name, const QByteArray& file) const {
        const std::optional<EntryNow> entry = entryNow(m_folder, name);
        return entry && linkedTo(*entry, file);
    }

private:
    bool linkedTo(const EntryNow& entry, const QByteArray& file) const {
        const std::optional<EntryNow> other = entryNow(m_folder, file);
        return other && entry.isSameFileAs(*other);
    }

    const DirectoryHandle& m_folder;
    qint64 m_since;
};

void sortOut(Ownership ownership, const QByteArray& name, DiskProgress& progress) {
    if (ownership == Ownership::Proven)
        progress.leftovers.push_back(name);
    else if (ownership == Ownership::Doubtful)
        progress.doubtful.push_back(name);
}

} // namespace

Result<DiskProgress> progressOnDisk(const DirectoryHandle& folder, const BatchRecord& batch,
                                    CutShort cutShort, const QDateTime& since) {
    const QString folderText = decodeFileName(batch.folderPath);
    TRY_OR(listing, readDirectory(folder, EntryKind::File),
           listing.error().as(FailureKind::BatchFolderUnreachable, folderText));
    const Failure unknown{FailureKind::BatchProgressUnknown, 0, folderText};
    const std::vector<JournalLine>& lines = batch.lines;
    QSet<QByteArray> onDisk;
    onDisk.reserve(static_cast<qsizetype>(listing.value().entries().size()));
    for (const DirectoryEntry& entry : listing.value().entries())
        onDisk.insert(entry.name.toByteArray());

    const HalfDoneLine look(folder, since);
    DiskProgress progress;
    // Where a line's file is, and where it was going, in the direction of the work.
    const auto from = [cutShort](const JournalLine& line) -> const QByteArray& {
        return cutShort == CutShort::Batch ? line.oldName : line.newName;
    };
    const auto to = [cutShort](const JournalLine& line) -> const QByteArray& {
        return cutShort == CutShort::Batch ? line.newName : line.oldName;
    };
    // The line whose file bears its temporary name.
    std::optional<qsizetype> halfway;
    if (batch.ownNames != 0) {
        const OwnNames names(batch.ownNames);
        for (const DirectoryEntry& entry : listing.value().entries()) {
            const QByteArray name = entry.name.toByteArray();
            if (names.isProbe(name)) {
                sortOut(look.underOwnName(name, {}), name, progress);
                continue;
            }
            const std::optional<qsizetype> line = names.lineOfTemporary(name);
            if (!line || *line > static_cast<qsizetype>(lines.size()))
                continue;
            const JournalLine& planned = lines[static_cast<size_t>(*line - 1)];
            // The first step had only begun: the file is still where it was.
            if (onDisk.contains(from(planned))) {
                sortOut(look.underOwnName(name, from(planned)), name, progress);
                continue;
            }
            if (halfway)
                return unknown;
            halfway = *line;
            // The second step may have reserved the name, or linked the file to it.
            if (onDisk.contains(to(planned))) {
                const Ownership reservation = look.reserving(to(planned), name);
                sortOut(reservation, to(planned), progress);
                if (reservation == Ownership::Proven)
                    onDisk.remove(to(planned));
            }
            // Counted where it was, since that is where it goes back to.
            onDisk.insert(from(planned));
        }
    }

    const std::optional<qsizetype> fits = fittingCount(onDisk, lines);
    if (!fits)
        return unknown;
    if (halfway) {
        // A batch was on the line after the count, an undo on the line of the count.
        if (*halfway != (cutShort == CutShort::Batch ? *fits + 1 : *fits))
            return unknown;
        progress.renamed = *halfway - 1;
        progress.nextUnderTemporaryName = true;
        return progress;
    }
    progress.renamed = *fits;
    // The line after the count may have had its next name reserved, or been linked to it, when
    // the work was cut short: as the names go, the file is then still where it was.
    if (*fits < static_cast<qsizetype>(lines.size())) {
        const JournalLine& next = lines[static_cast<size_t>(*fits)];
        if (onDisk.contains(next.oldName) && onDisk.contains(next.newName)) {
            if (cutShort == CutShort::Batch) {
                sortOut(look.reserving(next.newName, next.oldName), next.newName, progress);
            } else {
                // An undo had reserved the old name, or linked the file to it; the file still
                // bears its new one. The reservation is told from the file by its inode number
                // where that lasts.
                const bool stillNew = look.isLineFile(next.newName, next) &&
                                      (next.inode == 0 || !look.isLineFile(next.oldName, next));
                if ((stillNew || look.linked(next.oldName, next.newName)) &&
                    look.reserving(next.oldName, next.newName) == Ownership::Proven) {
                    progress.leftovers.push_back(next.oldName);
                    progress.renamed = *fits + 1;
                }
            }
        }
    }
    return progress;
}

void removeLeftovers(const DirectoryHandle& folder, const DiskProgress& progress) {
    for (const QByteArray& name : progress.leftovers)
        static_cast<void>(systemCalls().unlinkat(folder.fd(), name.constData(), 0));
}
