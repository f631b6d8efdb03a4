#include "engine/undo/ProgressOnDisk.h"

#include "engine/undo/UndoJournal.h"
#include "platform/DirectoryEntries.h"
#include "platform/FileNameEncoding.h"

#include <QHash>
#include <QSet>

namespace {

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

} // namespace

Result<qsizetype> renamedOnDisk(const DirectoryHandle& folder,
                                const std::vector<JournalLine>& lines) {
    // Before the first line, every old name is there; a new name that no earlier line frees is
    // not known to be anywhere until its line gives it.
    NameStates names;
    for (const JournalLine& line : lines) {
        names.add(line.oldName, Expected::Present);
        names.add(line.newName, Expected::Unknown);
    }
    // The names as the folder lists them, byte for byte: where the file system ignores case, a
    // name that differs in case alone is another name all the same.
    const Result<DirectoryListing> listing = readDirectory(folder, EntryKind::File);
    if (!listing.ok())
        return listing.error();
    QSet<QByteArray> onDisk;
    onDisk.reserve(static_cast<qsizetype>(listing.value().entries().size()));
    for (const DirectoryEntry& entry : listing.value().entries())
        onDisk.insert(entry.name.toByteArray());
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
        return Failure{FailureKind::BatchProgressUnknown, 0, {}};
    return *fits;
}

Result<qsizetype> renamedOnDisk(const BatchRecord& batch) {
    const Result<DirectoryHandle> folder = openBatchFolder(batch);
    if (!folder.ok())
        return folder.error();
    Result<qsizetype> renamed = renamedOnDisk(folder.value(), batch.lines);
    if (!renamed.ok() && renamed.error().kind == FailureKind::BatchProgressUnknown)
        return Failure{FailureKind::BatchProgressUnknown, 0, decodeFileName(batch.folderPath)};
    if (!renamed.ok() && renamed.error().kind != FailureKind::BatchProgressUnknown)
        return Failure{FailureKind::BatchFolderUnreachable, renamed.error().code,
                       decodeFileName(batch.folderPath)};
    return renamed;
}
