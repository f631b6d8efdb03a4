#include "engine/RenamePlan.h"

#include "platform/FileNameEncoding.h"

#include <algorithm>

void RenamePlan::RebuildPlan(const FileList& files, const QString& find, const QString& replace,
                             MatchMode mode) {
    m_directoryPath = files.path();
    m_folder = files.folder();
    m_rules = files.rules();
    m_comparison = files.comparison();
    planEntries(files.items(), files.order(), find, replace, mode);
}

void RenamePlan::RebuildPlan(const QString& directoryPath, const std::vector<ListedName>& files,
                             const QString& find, const QString& replace, MatchMode mode) {
    m_directoryPath = directoryPath;
    m_folder.reset();
    m_rules = {};
    m_comparison = NameComparison::Exact;
    planEntries(files, ListOrder::Natural, find, replace, mode);
}

void RenamePlan::planEntries(const std::vector<ListedName>& files, ListOrder order,
                             const QString& find, const QString& replace, MatchMode mode) {
    std::vector<const ListedName*> changing;
    for (const ListedName& file : files) {
        if (nameWouldChange(file.name, find, replace))
            changing.push_back(&file);
    }
    const auto taken = std::min(changing.size(), static_cast<size_t>(MaxEntries));
    if (order == ListOrder::AsRead) {
        // The first of the file view's order among the files that change, in that order: the
        // rest need not be sorted.
        const auto before = [](const ListedName* a, const ListedName* b) {
            return FileList::listedBefore(*a, *b);
        };
        const auto takenEnd = changing.begin() + static_cast<std::ptrdiff_t>(taken);
        if (taken < changing.size())
            std::nth_element(changing.begin(), takenEnd, changing.end(), before);
        std::sort(changing.begin(), takenEnd, before);
    }
    m_entries.clear();
    m_entries.reserve(taken);
    for (size_t i = 0; i < taken; ++i) {
        const ListedName& file = *changing[i];
        m_entries.push_back(
            makeEntry(file, MakeNewName(file.name, find, replace, mode), find, replace, mode));
    }
    m_furtherChanges = static_cast<qsizetype>(changing.size() - taken);
}

void RenamePlan::ClearPlan() {
    m_entries.clear();
    m_furtherChanges = 0;
}

QString RenamePlan::OldPaths(qsizetype slot) const {
    return joinPath(m_directoryPath, entry(slot).oldName);
}

QString RenamePlan::NewPaths(qsizetype slot) const {
    return joinPath(m_directoryPath, entry(slot).newName);
}

PlanEntry RenamePlan::makeEntry(const ListedName& file, QString newName, const QString& find,
                                const QString& replace, MatchMode mode) const {
    PlanEntry entry{file.name.toString(),
                    std::move(newName),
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
        QByteArray newNative = MakeNewName(entry.oldNative, find.toUtf8(), replace.toUtf8(), mode);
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
