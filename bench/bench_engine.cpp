// Prints what a rebuild of the plan, a batch of renames with its undo journal, and the undo of
// that batch cost against the bare system calls they stand on, measured in the same run on the
// same directories.

#include "BatchJournal.h"
#include "BatchRename.h"
#include "BenchSupport.h"
#include "FileList.h"
#include "RenamePlan.h"
#include "UndoBatch.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

constexpr int Runs = 15;

// Half the names hold "IMG", which the rebuild replaces everywhere.
void makeFiles(const QString& directory, int count) {
    for (int i = 0; i < count; ++i) {
        const QByteArray number = QByteArray::number(i).rightJustified(6, '0');
        bench::makeEmptyFile(directory.toUtf8() + (i % 2 ? "/photo_" : "/IMG_") + number + ".jpg");
    }
}

struct RebuildFigures {
    double listing;
    double warmRebuild;
    double coldRebuild;
};

RebuildFigures measureRebuild(int fileCount) {
    const auto directory = bench::scratchDirectory();
    makeFiles(directory->path(), fileCount);
    const QByteArray nativePath = directory->path().toUtf8();
    const QString find = QStringLiteral("IMG");
    const QString replace = QStringLiteral("image");

    RebuildFigures figures{};
    figures.listing = bench::medianMicroseconds(Runs, [&] { bench::bareListing(nativePath); });
    // The window keeps one file list, so a keystroke finds the sorted order of the last one.
    FileList files;
    RenamePlan plan;
    const auto rebuild = [&] {
        if (!files.setPath(directory->path()).ok())
            qFatal("cannot list the directory");
        plan.RebuildPlan(files, find, replace, MatchMode::AllOccurrences);
    };
    rebuild();
    figures.warmRebuild = bench::medianMicroseconds(Runs, rebuild);
    figures.coldRebuild = bench::medianMicroseconds(5, [&] {
        files = FileList();
        rebuild();
    });
    std::printf("%7d files: bare listing %9.0f us, rebuild %9.0f us (ratio %.2f), first rebuild "
                "with sort %9.0f us; plan %lld entries, %lld further\n",
                fileCount, figures.listing, figures.warmRebuild,
                figures.warmRebuild / figures.listing, figures.coldRebuild,
                static_cast<long long>(plan.entryCount()),
                static_cast<long long>(plan.furtherChanges()));
    return figures;
}

struct BatchFigures {
    double batch; // with its journal, against the bare loop
    double undo;  // found in the journal and undone, against the bare loop
};

BatchFigures measureBatch() {
    constexpr int Count = 5000;
    const auto directory = bench::scratchDirectory();
    for (int i = 0; i < Count; ++i)
        bench::makeEmptyFile(directory->path().toUtf8() + "/a" + QByteArray::number(i));
    const auto state = bench::scratchDirectory();
    const BatchJournal journal(state->path().toUtf8() + "/Tolvane");

    FileList files;
    RenamePlan forward;
    if (!files.setPath(directory->path()).ok())
        qFatal("cannot list the directory");
    forward.RebuildPlan(files, QStringLiteral("a"), QStringLiteral("b"), MatchMode::AllOccurrences);
    std::vector<QByteArray> aNames;
    std::vector<QByteArray> bNames;
    for (const PlanEntry& entry : forward.entries()) {
        aNames.push_back(entry.oldNative);
        bNames.push_back(entry.newNative);
    }

    const int fd = ::open(directory->path().toUtf8().constData(), O_RDONLY | O_DIRECTORY);
    const auto bareLoop = [&](const std::vector<QByteArray>& from,
                              const std::vector<QByteArray>& to) {
        for (size_t i = 0; i < from.size(); ++i) {
            if (::renameat2(fd, from[i].constData(), fd, to[i].constData(), RENAME_NOREPLACE) != 0)
                qFatal("bare rename failed");
        }
    };
    // What OK does: the record written before the first rename, the batch, its end recorded.
    const auto journaledBatch = [&] {
        Result<JournaledBatch> journaled = journal.recordStart(forward);
        if (!journaled.ok())
            qFatal("cannot journal: %s", qPrintable(failureText(journaled.error())));
        const BatchReport report = executeBatch(forward);
        if (report.renamed != Count)
            qFatal("batch stopped early");
        if (!journaled.value().recordEnd(report).ok())
            qFatal("cannot record the end");
    };
    // What Ctrl+Z does once confirmed: the newest batch found in the journal, then undone.
    const auto undo = [&] {
        const Result<std::optional<UndoOffer>> offer = findBatchToUndo(journal);
        if (!offer.ok() || !offer.value())
            qFatal("no batch to undo");
        const Result<BatchReport> report = undoBatch(journal, *offer.value());
        if (!report.ok() || report.value().renamed != Count)
            qFatal("undo stopped early");
    };
    // The three are timed in turns, round after round, so that a machine shared with other work
    // weighs on each alike: the bare loop renames a* to b* and, untimed, back; the batch renames
    // a* to b*; the undo gives the names back.
    std::vector<double> bareTimes;
    std::vector<double> batchTimes;
    std::vector<double> undoTimes;
    for (int run = 0; run < Runs; ++run) {
        bareTimes.push_back(bench::microseconds([&] { bareLoop(aNames, bNames); }));
        bareLoop(bNames, aNames);
        batchTimes.push_back(bench::microseconds(journaledBatch));
        undoTimes.push_back(bench::microseconds(undo));
    }
    const double bare = bench::median(bareTimes);
    const double batch = bench::median(batchTimes);
    const double undone = bench::median(undoTimes);
    ::close(fd);
    std::printf("%7d renames: bare renameat2 loop %9.0f us, batch with journal %9.0f us (ratio "
                "%.2f), undo %9.0f us (ratio %.2f)\n",
                Count, bare, batch, batch / bare, undone, undone / bare);
    return {batch / bare, undone / bare};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    static_cast<void>(std::setvbuf(stdout, nullptr, _IOLBF, 0));
    std::printf("medians of %d runs\n", Runs);
    const RebuildFigures small = measureRebuild(10000);
    const RebuildFigures large = measureRebuild(100000);
    const BatchFigures batch = measureBatch();
    std::printf("rebuild_ratio_100k=%.2f rebuild_ratio_10k=%.2f batch_ratio=%.2f undo_ratio=%.2f\n",
                large.warmRebuild / large.listing, small.warmRebuild / small.listing, batch.batch,
                batch.undo);
    return 0;
}
