#include "engine/RenamePlan.h"

#include "engine/SafeOrder.h"
#include "platform/FileNameEncoding.h"

#include <algorithm>

namespace {

// Puts the first `kept` of `files` in the order `before` at the front, in that order.
template <typename Before>
void orderFirst(std::vector<const ListedName*>& files, size_t kept, const Before& before) {
    const auto first = files.begin();
    const auto end = first + static_cast<std::ptrdiff_t>(kept);
    auto candidatesEnd = files.end();
    // Where the files are many times those kept, a file from a sorted sample that most likely
    // comes a little after the last one kept parts them in one pass, and only the files up to it
    // are looked at further; should fewer than `kept` come up to it, all of them are.
    constexpr size_t SampleSize = 1024;
    constexpr size_t SampleMargin = 32;
    if (files.size() >= 4 * kept && files.size() >= 4 * SampleSize) {
        std::vector<const ListedName*> sample;
        sample.reserve(SampleSize);
        const size_t stride = files.size() / SampleSize;
        for (size_t i = 0; i < SampleSize; ++i)
            sample.push_back(files[i * stride]);
        std::sort(sample.begin(), sample.end(), before);
        const ListedName* bound =
            sample[std::min(SampleSize - 1, kept * SampleSize / files.size() + SampleMargin)];
        const auto upToBound = std::partition(
            first, files.end(), [&](const ListedName* file) { return !before(bound, file); });
        if (upToBound - first >= static_cast<std::ptrdiff_t>(kept))
            candidatesEnd = upToBound;
    }
    if (end != candidatesEnd)
        std::nth_element(first, end, candidatesEnd, before);
    std::sort(first, end, before);
}

bool refusedByRule(FailureKind kind) {
    switch (kind) {
    case FailureKind::PatternGaveUp:
    case FailureKind::FileNotAnImage:
    case FailureKind::FileLacksDateTaken:
    case FailureKind::FileLacksTag:
    case FailureKind::GroupNotANumber:
        return true;
    default:
        return false;
    }
}

} // namespace

// The reader of the files' facts that a rule asks for, for as long as a plan is built.
class RenamePlan::FactsWhileBuilding {
public:
    FactsWhileBuilding(RenamePlan& plan, std::shared_ptr<const DirectoryHandle> folder)
        : m_plan(plan) {
        if (plan.m_rule.asksOfFiles()) {
            m_reader.emplace(std::move(folder), plan.m_directoryPath, plan.m_rule.factsWanted());
            plan.m_facts = &*m_reader;
        }
    }
    FactsWhileBuilding(const FactsWhileBuilding&) = delete;
    FactsWhileBuilding& operator=(const FactsWhileBuilding&) = delete;
    ~FactsWhileBuilding() { m_plan.m_facts = nullptr; }

private:
    RenamePlan& m_plan;
    std::optional<FileFactsReader> m_reader;
};

bool RenamePlan::inOrder(const ListedName* a, const ListedName* b) const {
    return m_rule.before(*a, *b, m_facts);
}

void RenamePlan::build(const FileList& files, const RenameRule& rule, qsizetype maxEntries) {
    clear();
    m_maxEntries = maxEntries;
    m_directoryPath = files.path();
    m_rule = rule;
    m_folder = files.folder();
    m_rules = files.rules();
    m_comparison = files.comparison();
    const FactsWhileBuilding facts(*this, m_folder);
    const auto listedBefore = [this](const ListedName* a, const ListedName* b) {
        return inOrder(a, b);
    };
    // A list sorted as it was listed (one the window shows) is walked in its order: its first
    // files that change are the plan's.
    const std::vector<quint32>* order = files.orderIfSorted();
    if (order && !m_rule.ordersFiles()) {
        planEntries(files.unorderedItems(), order);
        return;
    }
    // A list left in the folder's order (the command line's): only the first files of the file
    // view's order among those that change are ordered, not every file of the folder.
    std::vector<const ListedName*> changing;
    for (qsizetype at = 0; at < files.count(); ++at) {
        if (const ListedName& file = files.item(at); m_rule.changes(file))
            changing.push_back(&file);
    }
    if (m_rule.mayKeepName()) {
        // Which of the files a pattern finds something in really change can hang on the numbers
        // they take in turn: all of them are ordered.
        if (m_rule.numbersNames()) {
            std::sort(changing.begin(), changing.end(), listedBefore);
            planInTurn(changing);
            return;
        }
        // Without numbers, a name comes out as it was wherever it stands: only those that
        // change are ordered.
        std::erase_if(changing, [this](const ListedName* file) {
            return keepsName(*file, m_rule.firstNumber());
        });
    }
    const auto kept = std::min(changing.size(), static_cast<size_t>(m_maxEntries));
    orderFirst(changing, kept, listedBefore);
    const auto end = changing.begin() + static_cast<std::ptrdiff_t>(kept);
    std::vector<ListedName> ordered;
    ordered.reserve(kept);
    for (auto file = changing.begin(); file != end; ++file)
        ordered.push_back(**file);
    makeEntries(ordered);
    m_furtherChanges = static_cast<qsizetype>(changing.size() - kept);
}

void RenamePlan::build(const QString& directoryPath, const std::vector<ListedName>& files,
                       const RenameRule& rule) {
    clear();
    m_maxEntries = MaxEntries;
    m_directoryPath = directoryPath;
    m_rule = rule;
    m_folder.reset();
    m_rules = {};
    m_comparison = NameComparison::Exact;
    const FactsWhileBuilding facts(*this, nullptr);
    if (!m_rule.ordersFiles()) {
        planEntries(files, nullptr);
        return;
    }
    std::vector<ListedName> ordered = files;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [this](const ListedName& a, const ListedName& b) { return inOrder(&a, &b); });
    planEntries(ordered, nullptr);
}

void RenamePlan::planEntries(const std::vector<ListedName>& files,
                             const std::vector<quint32>* order) {
    const auto fileAt = [&files, order](size_t at) -> const ListedName& {
        return files[order ? (*order)[at] : at];
    };
    if (m_rule.mayKeepName()) {
        std::vector<const ListedName*> found;
        for (size_t at = 0; at < files.size(); ++at) {
            if (m_rule.changes(fileAt(at)))
                found.push_back(&fileAt(at));
        }
        planInTurn(found);
        return;
    }
    std::vector<ListedName> changing;
    qsizetype changes = 0;
    for (size_t at = 0; at < files.size(); ++at) {
        const ListedName& file = fileAt(at);
        if (!m_rule.changes(file))
            continue;
        if (++changes <= m_maxEntries)
            changing.push_back(file);
    }
    makeEntries(changing);
    m_furtherChanges = changes - static_cast<qsizetype>(changing.size());
}

void RenamePlan::makeEntries(const std::vector<ListedName>& files) {
    m_entries.clear();
    m_entries.reserve(files.size());
    qint64 number = m_rule.firstNumber();
    for (const ListedName& file : files)
        m_entries.push_back(makeEntry(file, number++));
}

void RenamePlan::planInTurn(const std::vector<const ListedName*>& found) {
    m_entries.clear();
    m_furtherChanges = 0;
    qint64 number = m_rule.firstNumber();
    for (const ListedName* file : found) {
        if (entryCount() < m_maxEntries) {
            PlanEntry entry = makeEntry(*file, number);
            // A name the rule makes none for stays, refused.
            if (entry.newName == entry.oldName && entry.newNative == entry.oldNative &&
                !(entry.notAllowed && refusedByRule(entry.notAllowed->kind)))
                continue;
            m_entries.push_back(std::move(entry));
        } else if (keepsName(*file, number)) {
            continue;
        } else {
            ++m_furtherChanges;
        }
        ++number;
    }
}

bool RenamePlan::keepsName(const ListedName& file, qint64 number) const {
    // A name the pattern gives up on is no name kept: it is planned, to be refused.
    const std::optional<NewName> made = m_rule.newName(file, number, m_facts);
    if (!made || made->refused)
        return false;
    if (made->bytes == NewName::Bytes::Made)
        return made->native == file.nativeName();
    return made->text == file.name;
}

void RenamePlan::clear() {
    m_entries.clear();
    m_furtherChanges = 0;
    m_planned.clear();
    m_sources.clear();
    m_leftOut.clear();
    m_ownNames.reset();
}

void RenamePlan::orderSafely(const OwnNames& names) {
    if (!m_ownNames)
        m_planned = std::move(m_entries);
    m_ownNames = names;
    SafelyOrdered ordered = ::orderSafely(m_planned, m_comparison, names, m_rules.lastingInodes);
    m_entries = std::move(ordered.entries);
    m_sources = std::move(ordered.sources);
}

void RenamePlan::leaveOut(const std::vector<std::pair<qsizetype, Failure>>& refused) {
    std::vector<bool> out(m_planned.size(), false);
    for (const auto& [slot, why] : refused) {
        const size_t source = m_sources[toIndex(slot)];
        if (out[source])
            continue;
        out[source] = true;
        m_leftOut.push_back({m_planned[source], why});
    }
    std::vector<PlanEntry> kept;
    kept.reserve(m_planned.size());
    for (size_t i = 0; i < m_planned.size(); ++i) {
        if (!out[i])
            kept.push_back(std::move(m_planned[i]));
    }
    m_planned = std::move(kept);
    orderSafely(*m_ownNames);
}

QString RenamePlan::OldPaths(qsizetype slot) const {
    return joinPath(m_directoryPath, entry(slot).oldName);
}

QString RenamePlan::NewPaths(qsizetype slot) const {
    return joinPath(m_directoryPath, entry(slot).newName);
}

PlanEntry RenamePlan::refusedEntry(const ListedName& file, Failure why) const {
    // No new name: the line shows the name as it is, with the reason.
    return PlanEntry{file.name.toString(),
                     file.name.toString(),
                     file.nativeName(),
                     {},
                     std::move(why),
                     file.type,
                     m_rules.lastingInodes ? static_cast<quint64>(file.inode) : 0};
}

PlanEntry RenamePlan::makeEntry(const ListedName& file, qint64 number) const {
    std::optional<NewName> made = m_rule.newName(file, number, m_facts);
    if (!made)
        return refusedEntry(file, Failure{FailureKind::PatternGaveUp, 0, {}});
    if (made->refused)
        return refusedEntry(file, std::move(*made->refused));
    PlanEntry entry{file.name.toString(),
                    std::move(made->text),
                    file.nativeName(),
                    {},
                    {},
                    file.type,
                    m_rules.lastingInodes ? static_cast<quint64>(file.inode) : 0};
    // A name made of bytes reads as text with no half character: the test of its text is the
    // test of its bytes.
    entry.notAllowed = whyNameNotAllowed(entry.newName);
    if (entry.notAllowed)
        return entry;
    switch (made->bytes) {
    case NewName::Bytes::OfText:
        entry.newNative = entry.newName.toUtf8();
        break;
    case NewName::Bytes::Made:
        entry.newNative = std::move(made->native);
        break;
    case NewName::Bytes::NotExact:
        entry.notAllowed = Failure{FailureKind::NameBytesNotExact, 0, {}};
        return entry;
    }
    entry.notAllowed = m_rules.whyRefused(entry.newName, entry.newNative.size());
    if (entry.notAllowed)
        entry.newNative.clear();
    return entry;
}
