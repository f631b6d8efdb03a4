#include "tests/KilledAtEveryCall.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using fakecalls::FileSystemKind;
using killedateverycall::Loss;
using killedateverycall::Work;

Q_DECLARE_METATYPE(FileSystemKind)
Q_DECLARE_METATYPE(killedateverycall::Batch)
Q_DECLARE_METATYPE(killedateverycall::Work)
Q_DECLARE_METATYPE(killedateverycall::Loss)

// A batch, and an undo, killed before each of their system calls in turn, on every way a file
// system lets the program rename without replacing: with the no-replace flag, by a hard link,
// onto an empty file reserving the name; and, where case is ignored, a change of case in two
// steps through a temporary name. The probe the confirmation makes is killed too. Each is killed
// outright, and, apart, cut off by a power cut that takes back all that was not yet flushed to
// the disk. After the next start and an undo, the folder holds exactly its starting names and
// contents.
class KilledAtEveryCallTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killed_data();
    void killed();
};

void KilledAtEveryCallTest::killed_data() {
    QTest::addColumn<FileSystemKind>("kind");
    QTest::addColumn<killedateverycall::Batch>("batch");
    QTest::addColumn<Work>("work");
    QTest::addColumn<Loss>("loss");
    const killedateverycall::Batch plain{{"a1", "a2"}, u"a"_s, u"b"_s};
    const killedateverycall::Batch caseOnly{{"A1.JPG", "A2.JPG"}, u".JPG"_s, u".jpg"_s};
    const struct {
        const char* name;
        FileSystemKind kind;
        bool powerCut; // where what a power cut keeps differs: the empty files, the two steps
    } kinds[] = {
        {"no-replace-flag", {}, true},
        {"hard-links", {.noReplaceFlag = false}, false},
        {"reservation", {.noReplaceFlag = false, .hardLinks = false}, true},
        {"no-replace-flag-ignoring-case", {.ignoresCase = true}, false},
        {"reservation-ignoring-case",
         {.noReplaceFlag = false, .hardLinks = false, .ignoresCase = true},
         true},
    };
    // Where case is ignored, a change of case alone takes the two steps; other names do not
    // care how case is compared.
    for (const auto& [name, kind, powerCut] : kinds) {
        for (const Work work : {Work::Batch, Work::Undo}) {
            for (const Loss loss : {Loss::Kill, Loss::PowerCut}) {
                if (loss == Loss::PowerCut && !powerCut)
                    continue;
                QTest::addRow("%s/%s/%s", name, work == Work::Batch ? "batch" : "undo",
                              loss == Loss::Kill ? "killed" : "power-cut")
                    << kind << (kind.ignoresCase ? caseOnly : plain) << work << loss;
            }
        }
    }
    // The command line's order: a swap steps one file aside under a name of the program's own,
    // a shift renames the last file first.
    const killedateverycall::Batch swap{
        {"a-b", "b-a", "c-d"}, u"^(\\w)-(\\w)$"_s, u"$2-$1"_s, true};
    const killedateverycall::Batch shift{{"p0", "p1", "p2"}, u"\\d"_s, u"{n}"_s, true};
    for (const auto& [name, kind, powerCut] : kinds) {
        if (kind.ignoresCase)
            continue;
        for (const Work work : {Work::Batch, Work::Undo}) {
            for (const Loss loss : {Loss::Kill, Loss::PowerCut}) {
                if (loss == Loss::PowerCut && !powerCut)
                    continue;
                const char* workName = work == Work::Batch ? "batch" : "undo";
                const char* lossName = loss == Loss::Kill ? "killed" : "power-cut";
                QTest::addRow("%s/swap/%s/%s", name, workName, lossName)
                    << kind << swap << work << loss;
                QTest::addRow("%s/shift/%s/%s", name, workName, lossName)
                    << kind << shift << work << loss;
            }
        }
    }
}

void KilledAtEveryCallTest::killed() {
    QFETCH(FileSystemKind, kind);
    QFETCH(killedateverycall::Batch, batch);
    QFETCH(Work, work);
    QFETCH(Loss, loss);
    const QTemporaryDir parent(killedateverycall::scratchBase() + u"/killed-XXXXXX"_s);
    const int calls = killedateverycall::killAtEveryCall(parent.path(), kind, batch, work, loss);
    qInfo("killed before each of %d calls", calls - 1);
}

QTEST_GUILESS_MAIN(KilledAtEveryCallTest)
#include "tst_KilledAtEveryCall.moc"
