#pragma once

#include "engine/RenameRule.h"
#include "platform/DirectoryHandle.h"
#include "platform/Failure.h"
#include "platform/FileList.h"
#include "platform/FileSystemRules.h"
#include "platform/OwnNames.h"

#include <QByteArray>
#include <QString>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One planned rename: a listed file and the name it is to get.
struct PlanEntry {
    QString oldName;
    QString newName;
    QByteArray oldNative;              // the exact bytes of the file's present name
    QByteArray newNative;              // the bytes to give it; empty when the rename is not allowed
    std::optional<Failure> notAllowed; // why the new name can never be given, if it cannot
    // What the listing said of the file: a file or a link, and its inode number where the file
    // system keeps that number for as long as the file lives (0 elsewhere).
    EntryType type = EntryType::Unknown;
    quint64 inode = 0;
};

// A planned file that a batch run with --skip leaves as it is, and why.
struct LeftOut {
    PlanEntry entry;
    Failure why;
};

// The renames that OK would carry out: one entry for every listed file whose name the rules
// change, in list order, at most MaxEntries of them. A file whose name comes out as it was is
// neither an entry nor counted among the further changes, and takes no number: the counters of
// a pattern number the changing names in turn, the first one from the rule's first number. New
// names are planned without any test against the disk; only names that no rename may ever produce
// in this folder carry a reason here: those no file system takes, those the folder's own file
// system refuses or would change, and the present names a pattern gave up on. The plan keeps the
// folder its files were listed from, open, so that it is carried out there and nowhere else; it
// does not list the folder itself, and it renames nothing. A rule may take only some files, order
// them otherwise than the file view and ask for their facts, read once each while the plan is
// built.
class RenamePlan {
public:
    static constexpr qsizetype MaxEntries = 5000;
    // No cap: every file that changes is an entry (the command line's plans).
    static constexpr qsizetype Unlimited = std::numeric_limits<qsizetype>::max();

    // Plans afresh from the files of the list, in the folder it was listed from, in the order of
    // the file view, at most `maxEntries` entries.
    void build(const FileList& files, const RenameRule& rule, qsizetype maxEntries = MaxEntries);
    // The same from names alone, in a folder known by its path only: a plan to look at, which
    // no batch can carry out.
    void build(const QString& directoryPath, const std::vector<ListedName>& files,
               const RenameRule& rule);
    void clear();

    // The command line's order: none of the renames waits for a name that a later one frees, and
    // a cycle of names goes through a temporary name of `names` (see SafeOrder.h). The window
    // keeps the file view's order.
    void orderSafely(const OwnNames& names);
    // Takes the files of these slots of the present order out of the plan, each with why (a step
    // of a cycle takes its file out), and orders what is left again. Only after orderSafely().
    void leaveOut(const std::vector<std::pair<qsizetype, Failure>>& refused);
    const std::vector<LeftOut>& leftOut() const { return m_leftOut; }
    // The files the entries rename: fewer than the entries where a file of a cycle steps aside.
    qsizetype fileCount() const {
        return m_ownNames ? static_cast<qsizetype>(m_planned.size()) : entryCount();
    }
    // The names the plan's steps through a temporary name use, where it was ordered safely: the
    // batch's own names.
    const std::optional<OwnNames>& ownNames() const { return m_ownNames; }

    // One more than the number of entries: the slot the next entry would take.
    qsizetype ChangeCount() const { return entryCount() + 1; }
    qsizetype entryCount() const { return static_cast<qsizetype>(m_entries.size()); }
    // Names beyond MaxEntries that would change too and are left out of the plan. They are
    // numbered on from the plan's last entry.
    qsizetype furtherChanges() const { return m_furtherChanges; }

    // Slots count from 1, as the entries are numbered for the user.
    const PlanEntry& entry(qsizetype slot) const { return m_entries[toIndex(slot)]; }
    QString OldPaths(qsizetype slot) const;
    QString NewPaths(qsizetype slot) const;

    const std::vector<PlanEntry>& entries() const { return m_entries; }
    const QString& directoryPath() const { return m_directoryPath; }
    // The folder the files were listed from; null for a plan built from names alone.
    const std::shared_ptr<const DirectoryHandle>& folder() const { return m_folder; }
    // How that folder compares names.
    NameComparison comparison() const { return m_comparison; }
    // Whether its file system keeps an inode number for as long as the entry lives (see
    // FileSystemRules::lastingInodes).
    bool lastingInodes() const { return m_rules.lastingInodes; }
    // The rule the new names were made by.
    const RenameRule& rule() const { return m_rule; }

private:
    static size_t toIndex(qsizetype slot) { return static_cast<size_t>(slot - 1); }
    // Plans from a list in the file view's order, or in `order` where given (the places of the
    // files in it): its first files that change.
    void planEntries(const std::vector<ListedName>& files, const std::vector<quint32>* order);
    // Makes an entry for each of `files`, in their order: for a rule that changes every name it
    // finds something in.
    void makeEntries(const std::vector<ListedName>& files);
    // Plans from the files a rule that may keep a name finds something in, in the file view's
    // order: each one whose name changes takes the next number and the next entry, or, once the
    // plan is full, counts as a further change.
    void planInTurn(const std::vector<const ListedName*>& found);
    // Whether the file's name comes out as it was where it takes `number`.
    bool keepsName(const ListedName& file, qint64 number) const;
    // The entry of the file that has the number `number` among the files the rule changes.
    PlanEntry makeEntry(const ListedName& file, qint64 number) const;
    // The entry of a file the rule makes no name for (its pattern gave up on the name, or the
    // file lacks what the replacement asks of it): refused.
    PlanEntry refusedEntry(const ListedName& file, Failure why) const;
    // Whether `a` comes before `b` in the rule's order, the file view's unless it has its own.
    bool inOrder(const ListedName* a, const ListedName* b) const;
    class FactsWhileBuilding;

    QString m_directoryPath;
    std::shared_ptr<const DirectoryHandle> m_folder;
    RenameRule m_rule;
    FileSystemRules m_rules;
    NameComparison m_comparison = NameComparison::Exact;
    std::vector<PlanEntry> m_entries;
    qsizetype m_furtherChanges = 0;
    // While a plan is built for a rule that asks for the files' facts: their reader.
    FileFactsReader* m_facts = nullptr;
    qsizetype m_maxEntries = MaxEntries;
    // Once ordered safely: the entries as planned, and which of them each entry carries out.
    std::vector<PlanEntry> m_planned;
    std::vector<size_t> m_sources;
    std::vector<LeftOut> m_leftOut;
    std::optional<OwnNames> m_ownNames;
};
