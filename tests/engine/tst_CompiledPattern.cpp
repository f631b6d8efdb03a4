#include "engine/CompiledPattern.h"

#include <QTest>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(CompiledPattern::Engine)
Q_DECLARE_METATYPE(CompiledPattern::Outcome)

// The patterns of --regex, on the JIT and on the interpreter that stands in where there is none:
// what they find, and that a pattern that backtracks without end gives up, by either engine,
// and says so.
class CompiledPatternTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void outcomes_data();
    void outcomes();
    void groupNames();
    void sharedBetweenThreads();
};

namespace {

CompiledPattern compiled(const QString& pattern,
                         CompiledPattern::Engine engine = CompiledPattern::Engine::Jit,
                         CompiledPattern::Case letterCase = CompiledPattern::Case::Exact) {
    auto made = CompiledPattern::compile(pattern, letterCase, engine);
    if (const auto* error = std::get_if<CompiledPattern::Error>(&made))
        qFatal("%s", qPrintable(error->message));
    return std::get<CompiledPattern>(std::move(made));
}

} // namespace

void CompiledPatternTest::outcomes_data() {
    QTest::addColumn<CompiledPattern::Engine>("engine");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("validText"); // the subject is told to be valid UTF-16
    QTest::addColumn<CompiledPattern::Outcome>("outcome");
    QTest::addColumn<QList<qsizetype>>("offsets"); // of the match and its groups, where found

    const QString stuck = QString(25, u'a') + u"cab"_s;
    for (const auto engine : {CompiledPattern::Engine::Jit, CompiledPattern::Engine::Interpreter}) {
        const char* name = engine == CompiledPattern::Engine::Jit ? "jit" : "interpreter";
        const auto row = [&](const char* title) -> QTestData& {
            return QTest::addRow("%s-%s", name, title) << engine;
        };
        row("groups") << u"(\\d+)(x)?\\.(jpg)"_s << u"img_123.jpg"_s << true
                      << CompiledPattern::Outcome::Found
                      << QList<qsizetype>{4, 11, 4, 7, -1, -1, 8, 11};
        row("none") << u"\\d"_s << u"abc"_s << true << CompiledPattern::Outcome::NotFound
                    << QList<qsizetype>{};
        // Every way of splitting 25 a's among the groups is tried before the "ab" at the end.
        row("nested-quantifier") << u"(a+)+b"_s << stuck << true << CompiledPattern::Outcome::GaveUp
                                 << QList<qsizetype>{};
        // Text that is not UTF-16 is never taken for a subject without the pattern.
        row("half-character") << u"x"_s << u"a"_s + QChar(char16_t(0xD800)) << false
                              << CompiledPattern::Outcome::GaveUp << QList<qsizetype>{};
    }
}

void CompiledPatternTest::outcomes() {
    QFETCH(CompiledPattern::Engine, engine);
    QFETCH(QString, pattern);
    QFETCH(QString, subject);
    QFETCH(bool, validText);
    QFETCH(CompiledPattern::Outcome, outcome);
    QFETCH(QList<qsizetype>, offsets);
    const CompiledPattern compiledPattern = compiled(pattern, engine);
    if (engine == CompiledPattern::Engine::Interpreter)
        QVERIFY(!compiledPattern.usesJit());

    CompiledPattern::Match match;
    QCOMPARE(compiledPattern.match(subject, 0, CompiledPattern::EmptyAtFrom::Taken,
                                   validText ? SubjectText::Valid : SubjectText::ToCheck, match),
             outcome);
    QList<qsizetype> found;
    if (outcome == CompiledPattern::Outcome::Found) {
        for (int group = 0; group <= compiledPattern.groupCount(); ++group)
            found << match.start(group) << match.end(group);
    }
    QCOMPARE(found, offsets);
}

void CompiledPatternTest::groupNames() {
    const CompiledPattern pattern = compiled(u"(?J)(x)(?<year>\\d{4})(?<m>.)|(?<year>y)"_s);
    QCOMPARE(pattern.groupCount(), 4);
    QCOMPARE(pattern.groupNumber(u"year"), 2); // the first of the two
    QCOMPARE(pattern.groupNumber(u"m"), 3);
    QCOMPARE(pattern.groupNumber(u"ye"), -1);
    QCOMPARE(pattern.groupNumber(u""), -1);
}

// One pattern matched on several threads at once, each with patterns of other sizes in between,
// finds what it finds on one thread: no thread sees another's match.
void CompiledPatternTest::sharedBetweenThreads() {
    const CompiledPattern shared = compiled(u"(\\d+)-(\\w+)"_s);
    const CompiledPattern wide = compiled(u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)"_s);
    constexpr int Threads = 4;
    constexpr int Rounds = 2000;
    std::vector<int> wrong(Threads, 0);
    std::vector<std::thread> threads;
    threads.reserve(Threads);
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < Rounds; ++round) {
                const QString number = QString::number(t * Rounds + round);
                const QString subject = u"x"_s + number + u"-name"_s;
                CompiledPattern::Match match;
                if (round % 7 == 0) {
                    CompiledPattern::Match other;
                    wide.match(u"abcdefghijkl"_s, 0, CompiledPattern::EmptyAtFrom::Taken,
                               SubjectText::Valid, other);
                }
                if (shared.match(subject, 0, CompiledPattern::EmptyAtFrom::Taken,
                                 SubjectText::Valid, match) != CompiledPattern::Outcome::Found ||
                    match.start(1) != 1 || match.end(1) != 1 + number.size() ||
                    match.end(2) != subject.size())
                    ++wrong[static_cast<size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(wrong, std::vector<int>(Threads, 0));
}

QTEST_GUILESS_MAIN(CompiledPatternTest)
#include "tst_CompiledPattern.moc"
