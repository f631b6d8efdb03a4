#pragma once

#include "engine/BatchPrediction.h"
#include "engine/BatchRename.h"
#include "engine/DiskCheck.h"
#include "engine/RenamePlan.h"
#include "engine/RenameRule.h"
#include "engine/undo/InterruptedBatches.h"
#include "engine/undo/UndoBatch.h"
#include "engine/undo/UndoJournal.h"
#include "platform/FileList.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// What a batch did, whether the folder could be listed again after it, and where the folder then
// showed something else than the batch did.
struct ExecutedPlan {
    BatchReport report;
    Status relisted;
    std::vector<DiskDiscrepancy> discrepancies;
};

// What an undo did, the renames it set out to make, and whether the folder could be listed again
// after it.
struct ExecutedUndo {
    Result<BatchReport> undone;
    Status relisted;
    std::vector<UndoStep> steps;
};

// The session as the window shows it: the folder as last listed, the plan and where its batch
// would stop. It shares what it holds with the session it was taken from and never changes, so
// one thread can show it while the session goes on with other work on another.
class SessionView {
public:
    const FileList& files() const { return m_files; }
    const RenamePlan& plan() const { return *m_plan; }
    const BatchPrediction& prediction() const { return m_prediction; }
    // Whether both show the plan of one rebuild (or clearing).
    bool showsSamePlanAs(const SessionView& other) const { return m_plan == other.m_plan; }
    // What the batch of the plan on show did, where it was carried out since the plan was made.
    const std::optional<BatchReport>& carriedOut() const { return m_carriedOut; }
    // Whether both foresee the batch stopping at the same line for the same reason, and tell the
    // same of a batch carried out.
    bool foreseesSameStopAs(const SessionView& other) const {
        return m_prediction.slot == other.m_prediction.slot &&
               m_prediction.why.kind == other.m_prediction.why.kind &&
               sameOutcome(m_carriedOut, other.m_carriedOut);
    }

private:
    friend class RenameSession;

    static bool sameOutcome(const std::optional<BatchReport>& a,
                            const std::optional<BatchReport>& b) {
        if (!a || !b)
            return !a && !b;
        const auto stop = [](const BatchReport& report) {
            return report.refusal ? std::pair(report.refusal->slot, report.refusal->why.kind)
                                  : std::pair(qsizetype(0), FailureKind::OtherSystemError);
        };
        return a->renamed == b->renamed && stop(*a) == stop(*b);
    }

    FileList m_files;
    std::shared_ptr<const RenamePlan> m_plan = std::make_shared<const RenamePlan>();
    BatchPrediction m_prediction;
    std::optional<BatchReport> m_carriedOut;
};

// How a session makes its plans: as the window shows them (its cap, the file view's order, a stop
// at the first refused line), or as the command line carries them out.
struct PlanShape {
    qsizetype maxEntries = RenamePlan::MaxEntries;
    bool safeOrder = false;   // see RenamePlan::orderSafely()
    bool skipRefused = false; // leaves out the files the batch would refuse; with safeOrder only
};

// The working state of the window, without the window: the folder as last listed (open, with
// its files), the plan the last rebuild made with its rule, and where its batch would stop. Every
// operation lists the folder afresh; nothing here knows of widgets. Its operations wait on the
// disk, so the window runs them on a thread of their own and shows what they leave through view().
class RenameSession {
public:
    // Batches are journaled for undo in the user's state folder, or in `journal`. The folder's
    // files are sorted as they are listed, for the file view, unless `order` leaves the order to
    // the plan, which then orders only the files it takes (a session that shows no file list).
    RenameSession()
        : m_journal(UndoJournal::ofUser()) {}
    explicit RenameSession(UndoJournal journal, FileList::Order order = FileList::Order::Sorted)
        : m_files(order)
        , m_journal(std::move(journal)) {}

    // From the next plan on, plans this way.
    void shapePlans(PlanShape shape) { m_shape = shape; }
    // Lists `folder` and plans by `rule`. When the folder cannot be listed, nothing changes and
    // the failure is returned.
    Status listAndPlan(const QString& folder, const RenameRule& rule);
    void dropPlan();
    // Lists the folder again as another program left it, and foresees afresh where the plan's
    // batch would stop in it, unless the folder's times vouch that its entries are as listed.
    // The plan stays as the last rebuild made it: it follows the disk only at the next rebuild.
    Status refreshFolder();
    // Records the plan's batch in the undo journal, before it is confirmed, with the names the
    // batch will give entries of its own; a failure means that the batch could not be undone.
    // forgetBatch() drops the record of a batch not confirmed.
    Status recordBatch();
    void forgetBatch();
    // Carries the plan out, then lists its folder again and compares it with what the batch did.
    // The plan stays as it is. Records how far the batch got where recordBatch() recorded it, a
    // stop asked for through `control` included, and then keeps the newest batches of the
    // journal. With a control, the batch tells it how far it got.
    ExecutedPlan runBatch(BatchControl* control = nullptr);
    // Whether a batch of the plan could replace a file that another program creates in the
    // folder while it runs: where the file system renames only onto a reservation of its own.
    // Probes the folder under the batch's own names; probes that earlier runs left there, empty
    // and older than a minute, go first.
    bool batchMayReplaceNewFiles();

    // Batches and undos cut short before this start; see settleInterruptedBatches().
    std::vector<InterruptedBatch> settleBatchesCutShort() const;
    // The newest batch not yet undone, or nothing, or why it cannot be undone.
    Result<std::optional<UndoOffer>> newestBatchToUndo() const;
    // Both, from one reading of the journal.
    UndoStart startUndo() const;
    // Gives that batch's names back, then lists the folder again. The plan stays as it is. A
    // control can stop it between two renames.
    ExecutedUndo runUndo(const UndoOffer& offer, BatchControl* control = nullptr);
    // What giving that batch's names back would do, foreseen without renaming or recording.
    Result<UndoLines> lookAtUndo(const UndoOffer& offer) const;
    // From the next listing on, shows and plans only the files of these names, hidden ones too.
    void showOnlyFiles(std::vector<QByteArray> names) { m_files.showOnly(std::move(names)); }
    // Lists `folder` without planning: what the file view shows before the first rebuild.
    Status listFolder(const QString& folder) { return m_files.setPath(folder); }

    // The folder listed went from its path, or another took its place, and the view moved by
    // itself to `folder`, which the user did not pick: lists it without planning there, and the
    // plan of the folder left goes.
    void leaveVanishedFolder(const QString& folder);
    // Whether the folder listed last is still at its path; nothing to check before the first.
    Status checkFolderStillListed() const;

    // Closes the folders of the list and the plan until they are needed again, so that nothing
    // holds their volumes while the user is asked or thinks.
    void closeFolders() const;

    const FileList& files() const { return m_files; }
    const RenamePlan& plan() const { return *m_plan; }
    const BatchPrediction& prediction() const { return m_prediction; }
    // What the session holds now, to be shown elsewhere.
    SessionView view() const;

private:
    // Where the batch of `plan` would stop in the folder as last listed.
    BatchPrediction predict(const RenamePlan& plan);
    // The same for the plan on show, after the folder was listed again.
    void predictAgain();

    FileList m_files;
    PlanShape m_shape;
    // Shared with the views taken, so it is replaced at each rebuild, never changed.
    std::shared_ptr<const RenamePlan> m_plan = std::make_shared<const RenamePlan>();
    BatchPrediction m_prediction;
    std::optional<BatchReport> m_carriedOut; // the batch of m_plan, once carried out
    UndoJournal m_journal;
    JournaledBatch m_journaledBatch;
    OwnNames m_batchNames = OwnNames::fresh(); // those of the batch recorded last
};
