#include "engine/RenamePlan.h"

#include "platform/FileNameEncoding.h"

#include <algorithm>

void RenamePlan::build(const FileList& files, const RenameRule& rule) {
    m_directoryPath = files.path();
    m_rule = rule;
    m_folder = files.folder();
    m_rules = files.rules();
    m_comparison = files.comparison();
    // The first files of the file view's order among those that change: only those are ordered,
    // not every file of the folder.
    std::vector<const ListedName*> changing;
    for (const ListedName& file : files.unorderedItems()) {
        if (m_rule.changes(file))
            changing.push_back(&file);
    }
    const auto kept = std::min(changing.size(), static_cast<size_t>(MaxEntries));
    const auto before = [](const ListedName* a, const ListedName* b) {
        return FileList::listedBefore(*a, *b);
    };
    const auto end = changing.begin() + static_cast<std::ptrdiff_t>(kept);
    if (kept < changing.size())
        std::nth_element(changing.begin(), end, changing.end(), before);
    std::sort(changing.begin(), end, before);
    std::vector<ListedName> ordered;
    ordered.reserve(kept);
    for (auto file = changing.begin(); file != end; ++file)
        ordered.push_back(**file);
    makeEntries(ordered);
    m_furtherChanges = static_cast<qsizetype>(changing.size() - kept);
}

void RenamePlan::build(const QString& directoryPath, const std::vector<ListedName>& files,
                       const RenameRule& rule) {
    m_directoryPath = directoryPath;
    m_rule = rule;
    m_folder.reset();
    m_rules = {};
    m_comparison = NameComparison::Exact;
    planEntries(files);
}

void RenamePlan::planEntries(const std::vector<ListedName>& files) {
    std::vector<ListedName> changing;
    qsizetype changes = 0;
    for (const ListedName& file : files) {
        if (!m_rule.changes(file))
            continue;
        if (++changes <= MaxEntries)
            changing.push_back(file);
    }
    makeEntries(changing);
    m_furtherChanges = changes - entryCount();
}

void RenamePlan::makeEntries(const std::vector<ListedName>& files) {
    m_entries.clear();
    m_entries.reserve(files.size());
    qint64 number = m_rule.firstNumber();
    for (const ListedName& file : files) {
        PlanEntry entry = makeEntry(file, number++);
        // A name a pattern finds something in can come out as it was; the next file keeps its
        // own number all the same.
        if (m_rule.mayKeepName() && entry.newName == entry.oldName &&
            entry.newNative == entry.oldNative)
            continue;
        m_entries.push_back(std::move(entry));
    }
}

void RenamePlan::clear() {
    m_entries.clear();
    m_furtherChanges = 0;
}

QString RenamePlan::OldPaths(qsizetype slot) const {
    return joinPath(m_directoryPath, entry(slot).oldName);
}

QString RenamePlan::NewPaths(qsizetype slot) const {
    return joinPath(m_directoryPath, entry(slot).newName);
}

PlanEntry RenamePlan::makeEntry(const ListedName& file, qint64 number) const {
    if (m_rule.makesBytesFirst(file))
        return makeEntryOfBytes(file, number);
    PlanEntry entry{file.name.toString(),
                    m_rule.newName(file.name, number),
                    file.nativeName(),
                    {},
                    {},
                    file.type,
                    m_rules.lastingInodes ? static_cast<quint64>(file.inode) : 0};
    entry.notAllowed = whyNameNotAllowed(entry.newName);
    if (entry.notAllowed)
        return entry;
    if (file.decodesExactly()) {
        entry.newNative = entry.newName.toUtf8();
    } else {
        // The shown name stands for bytes that are not UTF-8: apply the rules to those bytes,
        // and go ahead only if the result is the name the user sees.
        QByteArray newNative = m_rule.newNative(file, number);
        if (decodeFileName(newNative) != entry.newName || whyNativeNameNotAllowed(newNative)) {
            entry.notAllowed = Failure{FailureKind::NameBytesNotExact, 0, {}};
            return entry;
        }
        entry.newNative = std::move(newNative);
    }
    entry.notAllowed = m_rules.whyRefused(entry.newName, entry.newNative.size());
    if (entry.notAllowed)
        entry.newNative.clear();
    return entry;
}

PlanEntry RenamePlan::makeEntryOfBytes(const ListedName& file, qint64 number) const {
    QByteArray newNative = m_rule.newNative(file, number);
    PlanEntry entry{file.name.toString(),
                    decodeFileName(newNative),
                    file.nativeName(),
                    std::move(newNative),
                    {},
                    file.type,
                    m_rules.lastingInodes ? static_cast<quint64>(file.inode) : 0};
    entry.notAllowed = whyNativeNameNotAllowed(entry.newNative);
    if (!entry.notAllowed)
        entry.notAllowed = m_rules.whyRefused(entry.newName, entry.newNative.size());
    if (entry.notAllowed)
        entry.newNative.clear();
    return entry;
}
