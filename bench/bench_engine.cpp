// Prints what a rebuild of the plan, a batch of renames with its undo journal, and the undo of
// that batch cost against the bare system calls they stand on, measured in the same run on the
// same directories.

#include "bench/BenchSupport.h"
#include "engine/BatchRename.h"
#include "engine/RenamePlan.h"
#include "engine/undo/UndoBatch.h"
#include "engine/undo/UndoJournal.h"
#include "messages/FailureText.h"
#include "platform/FileList.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int Runs = 15;
constexpr int Rounds = 5;

// The names of a benchmark directory and the keystroke that rebuilds its plan.
struct NameSet {
    const char* title;
    QString (*name)(int index);
    QString find;
    QString replace;
};

// Half the names hold "IMG", which the rebuild replaces everywhere.
QString plainName(int index) {
    return QString::fromLatin1(index % 2 ? "photo_" : "IMG_") +
           QString::number(index).rightJustified(6, u'0') + QStringLiteral(".jpg");
}

// Names written on a system that stores them decomposed ("e" + U+0301): half hold the word the
// rebuild finds as typed here, composed.
QString decomposedName(int index) {
    return QStringView(index % 2 ? u"Ete\u0301_" : u"Re\u0301sume\u0301_").toString() +
           QString::number(index).rightJustified(6, u'0') + QStringLiteral(".jpg");
}

struct RebuildFigures {
    double listing;
    double warmRebuild;
    double ratio; // of the warm rebuild to the bare listing
    double coldRebuild;
};

RebuildFigures measureRebuild(const NameSet& names, int fileCount) {
    const auto directory = bench::scratchDirectory();
    for (int i = 0; i < fileCount; ++i)
        bench::makeEmptyFile(directory->path().toUtf8() + '/' + names.name(i).toUtf8());
    const QByteArray nativePath = directory->path().toUtf8();

    RebuildFigures figures{};
    // The window keeps one file list, sorted as it is listed, so a keystroke finds the order of
    // the last one; the first rebuild sorts the whole folder.
    FileList files;
    RenamePlan plan;
    const auto rebuild = [&] {
        if (!files.setPath(directory->path()).ok())
            qFatal("cannot list the directory");
        plan.build(files, {names.find, names.replace, MatchMode::AllOccurrences});
    };
    rebuild();
    // Each is timed in runs of its own, warm from the run before as it is on every keystroke. A
    // shared machine changes speed from one second to the next (the bare listing of 10,000 files
    // moves between 0.8 and 3 ms), so the runs are taken in rounds, and the figure is the median of
    // the rounds' ratios.
    std::vector<double> listings;
    std::vector<double> rebuilds;
    std::vector<double> ratios;
    for (int round = 0; round < Rounds; ++round) {
        listings.push_back(
            bench::medianMicroseconds(Runs, [&] { bench::bareListing(nativePath); }));
        rebuilds.push_back(bench::medianMicroseconds(Runs, rebuild));
        ratios.push_back(rebuilds.back() / listings.back());
    }
    figures.listing = bench::median(listings);
    figures.warmRebuild = bench::median(rebuilds);
    figures.ratio = bench::median(ratios);
    figures.coldRebuild = bench::medianMicroseconds(5, [&] {
        files = FileList();
        rebuild();
    });
    std::printf("%7d files, %s: bare listing %9.0f us, rebuild %9.0f us (ratio %.2f), first "
                "rebuild %9.0f us; plan %lld entries, %lld further\n",
                fileCount, names.title, figures.listing, figures.warmRebuild, figures.ratio,
                figures.coldRebuild, static_cast<long long>(plan.entryCount()),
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
    const UndoJournal journal(state->path().toUtf8() + "/Tolvane");

    FileList files;
    RenamePlan forward;
    if (!files.setPath(directory->path()).ok())
        qFatal("cannot list the directory");
    forward.build(files, {QStringLiteral("a"), QStringLiteral("b"), MatchMode::AllOccurrences});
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
        const OwnNames names = OwnNames::fresh();
        Result<JournaledBatch> journaled = journal.recordStart(forward, names);
        if (!journaled.ok())
            qFatal("cannot journal: %s", qPrintable(failureText(journaled.error())));
        const BatchReport report = executeBatch(forward, nullptr, names);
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

// 5000 renames in a folder of the caller's, such as one on a FUSE exFAT image, against a bare loop
// of the form renames take there: the probe finds the form first, as the window's confirmation
// does; the bare loop of the reservation form creates the name exclusively and moves onto it.
void measureBatchIn(const QString& folder) {
    constexpr int Count = 5000;
    constexpr int FolderRuns = 5;
    const QTemporaryDir directory(folder + QStringLiteral("/tolvane-bench-XXXXXX"));
    if (!directory.isValid())
        qFatal("cannot make a scratch folder in %s", qPrintable(folder));
    for (int i = 0; i < Count; ++i)
        bench::makeEmptyFile(directory.path().toUtf8() + "/a" + QByteArray::number(i));
    FileList files;
    RenamePlan forward;
    if (!files.setPath(directory.path()).ok())
        qFatal("cannot list the folder");
    forward.build(files, {QStringLiteral("a"), QStringLiteral("b"), MatchMode::AllOccurrences});
    const std::optional<NoReplaceForm> form =
        forward.folder()->probeNoReplaceForm(OwnNames::fresh());
    std::vector<QByteArray> aNames;
    std::vector<QByteArray> bNames;
    for (const PlanEntry& entry : forward.entries()) {
        aNames.push_back(entry.oldNative);
        bNames.push_back(entry.newNative);
    }
    const int fd = forward.folder()->fd();
    const auto bareLoop = [&](const std::vector<QByteArray>& from,
                              const std::vector<QByteArray>& to) {
        for (size_t i = 0; i < from.size(); ++i) {
            bool moved = false;
            switch (form.value_or(NoReplaceForm::Atomic)) {
            case NoReplaceForm::Atomic:
                moved = ::renameat2(fd, from[i].constData(), fd, to[i].constData(),
                                    RENAME_NOREPLACE) == 0;
                break;
            case NoReplaceForm::Link:
                moved = ::linkat(fd, from[i].constData(), fd, to[i].constData(), 0) == 0 &&
                        ::unlinkat(fd, from[i].constData(), 0) == 0;
                break;
            case NoReplaceForm::Reservation: {
                const int reserved =
                    ::openat(fd, to[i].constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                moved = reserved >= 0 && ::close(reserved) == 0 &&
                        ::renameat2(fd, from[i].constData(), fd, to[i].constData(), 0) == 0;
                break;
            }
            }
            if (!moved)
                qFatal("bare rename failed");
        }
    };
    const double bare = bench::medianMicroseconds(
        FolderRuns, [&] { bareLoop(aNames, bNames); }, [&] { bareLoop(bNames, aNames); });
    const double batch = bench::medianMicroseconds(
        FolderRuns,
        [&] {
            if (executeBatch(forward).renamed != Count)
                qFatal("batch stopped early");
        },
        [&] { bareLoop(bNames, aNames); });
    const char* formName = !form                            ? "unknown"
                           : *form == NoReplaceForm::Atomic ? "renameat2 no-replace"
                           : *form == NoReplaceForm::Link   ? "link and unlink"
                                                            : "exclusive reservation";
    std::printf("%7d renames in %s (%s, medians of %d): bare loop %9.0f us, batch %9.0f us "
                "(ratio %.2f)\n",
                Count, qPrintable(folder), formName, FolderRuns, bare, batch, batch / bare);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    static_cast<void>(std::setvbuf(stdout, nullptr, _IOLBF, 0));
    // bench_engine --batch-in FOLDER: only the batch, in that folder.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == u"--batch-in") {
        measureBatchIn(arguments[2]);
        return 0;
    }
    std::printf("medians of %d runs; a rebuild's figures are the medians of %d rounds of them\n",
                Runs, Rounds);
    const NameSet plain{"plain", plainName, QStringLiteral("IMG"), QStringLiteral("image")};
    const NameSet decomposed{"decomposed", decomposedName, QStringLiteral("R\u00E9sum\u00E9"),
                             QStringLiteral("CV")};
    const RebuildFigures small = measureRebuild(plain, 10000);
    const RebuildFigures large = measureRebuild(plain, 100000);
    const RebuildFigures smallDecomposed = measureRebuild(decomposed, 10000);
    const RebuildFigures largeDecomposed = measureRebuild(decomposed, 100000);
    const BatchFigures batch = measureBatch();
    std::printf("rebuild_ratio_100k=%.2f rebuild_ratio_10k=%.2f decomposed_rebuild_ratio_100k=%.2f "
                "decomposed_rebuild_ratio_10k=%.2f batch_ratio=%.2f undo_ratio=%.2f\n",
                large.ratio, small.ratio, largeDecomposed.ratio, smallDecomposed.ratio, batch.batch,
                batch.undo);
    return 0;
}
