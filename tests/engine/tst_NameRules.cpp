#include "engine/NameRules.h"

#include <QList>
#include <QTest>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

// The name rules, row by row, each result compared code unit for code unit. A row's mode is
// nullopt where both modes must give the same result.
class NameRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rules_data();
    void rules();
    void textBelowCombiningMarksIsComposed();
    void ignoringCase_data();
    void ignoringCase();
    void ignoringCaseNeverNarrower();
    void foldingKeepsOffsetsAndStarters();
    void namesNormalizedForPatterns_data();
    void namesNormalizedForPatterns();
};

namespace {

constexpr std::optional<MatchMode> First = MatchMode::FirstOccurrence;
constexpr std::optional<MatchMode> All = MatchMode::AllOccurrences;
constexpr std::optional<MatchMode> Either = std::nullopt;

// The name with each occurrence in brackets.
QString bracketed(const QString& name, const std::vector<NameSpan>& spans) {
    QString result;
    qsizetype copied = 0;
    for (const NameSpan& span : spans) {
        result += name.sliced(copied, span.start - copied) + u'[' +
                  name.sliced(span.start, span.end - span.start) + u']';
        copied = span.end;
    }
    return result + name.sliced(copied);
}

std::vector<NameSpan> occurrences(const QString& name, const QString& find, LetterCase letterCase) {
    return findOccurrences(name, LiteralFind(find, letterCase), MatchMode::AllOccurrences);
}

// What a find that ignores case must find wherever the exact find finds: something, and its first
// occurrence no later. Empty where that holds.
QString whereNarrower(const QString& name, const QString& find) {
    const std::vector<NameSpan> exact = occurrences(name, find, LetterCase::Exact);
    const std::vector<NameSpan> caseless = occurrences(name, find, LetterCase::Ignored);
    if (exact.empty() || (!caseless.empty() && caseless.front().start <= exact.front().start))
        return {};
    return u"%1 in %2: %3 ignoring case"_s.arg(find, bracketed(name, exact),
                                               bracketed(name, caseless));
}

} // namespace

void NameRulesTest::rules_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<std::optional<MatchMode>>("mode");
    QTest::addColumn<QString>("expected");
    // What the rules on bytes give for the UTF-8 of the texts: they match exact bytes only.
    QTest::addColumn<QString>("expectedOfBytes");

    const auto row = [](const char* title, const QString& name, const QString& find,
                        const QString& replace, std::optional<MatchMode> mode,
                        const QString& expected) {
        QTest::newRow(title) << name << find << replace << mode << expected << expected;
    };
    // The text in another Unicode form: found here, not by the rules on bytes.
    const auto formRow = [](const char* title, const QString& name, const QString& find,
                            const QString& replace, std::optional<MatchMode> mode,
                            const QString& expected, const QString& expectedOfBytes) {
        QTest::newRow(title) << name << find << replace << mode << expected << expectedOfBytes;
    };
    // The examples the rules are defined by.
    row("first-of-two", u"abcabc.txt"_s, u"abc"_s, u"x"_s, First, u"xabc.txt"_s);
    row("all-of-two", u"abcabc.txt"_s, u"abc"_s, u"x"_s, All, u"xx.txt"_s);
    row("prefix", u"abcabc.txt"_s, {}, u"x"_s, Either, u"xabcabc.txt"_s);
    row("prefix-empty", u"abcabc.txt"_s, {}, {}, Either, u"abcabc.txt"_s);
    row("no-overlap", u"aaa.txt"_s, u"aa"_s, u"b"_s, Either, u"ba.txt"_s);
    row("replacement-not-searched", u"ab.txt"_s, u"a"_s, u"aa"_s, All, u"aab.txt"_s);
    row("case-matters", u"photo.txt"_s, u"Photo"_s, u"image"_s, Either, u"photo.txt"_s);
    row("find-longer-than-name", u"a.txt"_s, u"abcdefgh"_s, u"x"_s, Either, u"a.txt"_s);
    row("whole-name", u"note.txt"_s, u"note.txt"_s, u"q"_s, Either, u"q"_s);
    row("whole-name-deleted", u"note.txt"_s, u"note.txt"_s, {}, Either, QString());
    row("delete-all", u"a-b-c.txt"_s, u"-"_s, {}, All, u"abc.txt"_s);
    row("delete-first", u"a-b-c.txt"_s, u"-"_s, {}, First, u"ab-c.txt"_s);
    // Edge cases.
    row("four-as-all", u"aaaa"_s, u"aa"_s, u"b"_s, All, u"bb"_s);
    row("four-as-first", u"aaaa"_s, u"aa"_s, u"b"_s, First, u"baa"_s);
    row("at-start", u"xab"_s, u"x"_s, u"y"_s, Either, u"yab"_s);
    row("at-end", u"abx"_s, u"x"_s, u"y"_s, Either, u"aby"_s);
    row("not-found", u"abc"_s, u"z"_s, u"y"_s, Either, u"abc"_s);
    row("case-only-replacement", u"IMG.jpg"_s, u"IMG"_s, u"img"_s, Either, u"img.jpg"_s);
    row("extension-is-name", u"notes.txt"_s, u"txt"_s, u"doc"_s, Either, u"notes.doc"_s);
    row("find-equals-replace", u"aXa"_s, u"a"_s, u"a"_s, Either, u"aXa"_s);
    row("separator-comes-through", u"a.txt"_s, u"a"_s, u"../x"_s, Either, u"../x.txt"_s);
    // An emoji is two code units; a find string may match one of them.
    row("surrogate-pair-whole", u"\U0001F600.txt"_s, u"\U0001F600"_s, u"smile"_s, Either,
        u"smile.txt"_s);
    row("surrogate-half", u"\U0001F600.txt"_s, QString(QChar(0xD83D)), u"x"_s, Either,
        QString(QChar(u'x')) + QChar(0xDE00) + u".txt"_s);

    // The same text in another Unicode form. Only the occurrences change: the rest of the name
    // keeps its own form.
    formRow("decomposed-name-composed-find-first", u"Re\u0301sume\u0301.txt"_s, u"\u00E9"_s, u"E"_s,
            First, u"REsume\u0301.txt"_s, u"Re\u0301sume\u0301.txt"_s);
    formRow("decomposed-name-composed-find-all", u"Re\u0301sume\u0301.txt"_s, u"\u00E9"_s, u"E"_s,
            All, u"REsumE.txt"_s, u"Re\u0301sume\u0301.txt"_s);
    formRow("composed-name-decomposed-find-first", u"R\u00E9sum\u00E9.txt"_s, u"e\u0301"_s, u"E"_s,
            First, u"REsum\u00E9.txt"_s, u"R\u00E9sum\u00E9.txt"_s);
    formRow("composed-name-decomposed-find-all", u"R\u00E9sum\u00E9.txt"_s, u"e\u0301"_s, u"E"_s,
            All, u"REsumE.txt"_s, u"R\u00E9sum\u00E9.txt"_s);
    formRow("rest-keeps-its-forms", u"Cafe\u0301 \u00E9t\u00E9 A\u030A.txt"_s, u"Caf\u00E9"_s,
            u"Bar"_s, Either, u"Bar \u00E9t\u00E9 A\u030A.txt"_s,
            u"Cafe\u0301 \u00E9t\u00E9 A\u030A.txt"_s);
    formRow("both-forms-in-one-name", u"e\u0301-\u00E9-e\u0301"_s, u"\u00E9"_s, u"x"_s, All,
            u"x-x-x"_s, u"e\u0301-x-e\u0301"_s);
    formRow("word-in-both-forms", u"cafe\u0301 caf\u00E9"_s, u"caf\u00E9"_s, u"bar"_s, All,
            u"bar bar"_s, u"cafe\u0301 bar"_s);
    formRow("marks-in-another-order", u"e\u0301\u0323.txt"_s, u"\u1EB9\u0301"_s, u"x"_s, Either,
            u"x.txt"_s, u"e\u0301\u0323.txt"_s);
    formRow("composed-letter-then-mark", u"e\u0323\u0301.txt"_s, u"\u00E9\u0323"_s, u"x"_s, Either,
            u"x.txt"_s, u"e\u0323\u0301.txt"_s);
    formRow("angstrom-sign-found-by-letter", u"10 \u212B.txt"_s, u"\u00C5"_s, u"A"_s, Either,
            u"10 A.txt"_s, u"10 \u212B.txt"_s);
    formRow("letter-found-by-angstrom-sign", u"A\u030Angstr\u00F6m"_s, u"\u212B"_s, u"A"_s, Either,
            u"Angstr\u00F6m"_s, u"A\u030Angstr\u00F6m"_s);
    formRow("jamo-found-by-syllable", u"\u1112\u1161\u11AB\u1100\u1173\u11AF.txt"_s, u"\uD55C"_s,
            u"X"_s, Either, u"X\u1100\u1173\u11AF.txt"_s,
            u"\u1112\u1161\u11AB\u1100\u1173\u11AF.txt"_s);
    formRow("syllable-found-by-jamo", u"\uD55C\uAE00.txt"_s, u"\u1112\u1161\u11AB"_s, u"X"_s,
            Either, u"X\uAE00.txt"_s, u"\uD55C\uAE00.txt"_s);
    formRow("surrogate-pair-decomposed", u"\U0001D15E.mid"_s, u"\U0001D157\U0001D165"_s, u"x"_s,
            Either, u"x.mid"_s, u"\U0001D15E.mid"_s);
    // Equal find and replace strings bring other forms to the one typed.
    formRow("find-equals-replace-recomposes", u"Cafe\u0301.txt"_s, u"\u00E9"_s, u"\u00E9"_s, Either,
            u"Caf\u00E9.txt"_s, u"Cafe\u0301.txt"_s);
    // An occurrence already in the replacement's form is left; the first mode changes the next.
    formRow("occurrence-already-replacement", u"e\u0301 \u00E9"_s, u"\u00E9"_s, u"e\u0301"_s,
            Either, u"e\u0301 e\u0301"_s, u"e\u0301 e\u0301"_s);
    // No match cuts a character in two: a mark from its letter, a final jamo from its syllable.
    row("letter-of-composed-character", u"Caf\u00E9.txt"_s, u"Cafe"_s, u"X"_s, Either,
        u"Caf\u00E9.txt"_s);
    row("mark-between-reordered-marks", u"e\u0323\u0301.txt"_s, u"\u00E9"_s, u"x"_s, Either,
        u"e\u0323\u0301.txt"_s);
    row("syllable-missing-final-jamo", u"\u1100\u1161\u11A8.txt"_s, u"\uAC00"_s, u"x"_s, Either,
        u"\u1100\u1161\u11A8.txt"_s);
    row("syllable-cut-before-its-vowel", u"\u1100\u1161\u11A8e\u0301"_s, u"\u1161\u11A8\u00E9"_s,
        u"x"_s, Either, u"\u1100\u1161\u11A8e\u0301"_s);
    row("only-the-mark", u"Caf\u00E9.txt"_s, u"\u0301"_s, u"x"_s, Either, u"Caf\u00E9.txt"_s);
    // Unless the exact code units are there: those match as they always did.
    row("letter-before-its-mark", u"Cafe\u0301.txt"_s, u"Cafe"_s, u"X"_s, Either, u"X\u0301.txt"_s);
    row("mark-after-its-letter", u"Cafe\u0301.txt"_s, u"\u0301"_s, u"x"_s, Either, u"Cafex.txt"_s);
    row("jamo-of-longer-syllable", u"\u1100\u1161\u11A8.txt"_s, u"\u1100\u1161"_s, u"x"_s, Either,
        u"x\u11A8.txt"_s);
    row("composed-letter-before-mark", u"\u00E9\u0323.txt"_s, u"\u00E9"_s, u"x"_s, Either,
        u"x\u0323.txt"_s);
    // An exact match and an equivalent one, the leftmost first.
    formRow("exact-after-equivalent-first", u"e\u0301\u00E9"_s, u"\u00E9"_s, u"x"_s, First,
            u"x\u00E9"_s, u"e\u0301x"_s);
}

void NameRulesTest::rules() {
    QFETCH(QString, name);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(std::optional<MatchMode>, mode);
    QFETCH(QString, expected);
    QFETCH(QString, expectedOfBytes);

    const std::vector<MatchMode> modes =
        mode ? std::vector{*mode}
             : std::vector{MatchMode::FirstOccurrence, MatchMode::AllOccurrences};
    for (const MatchMode matchMode : modes) {
        const QString result = MakeNewName(name, find, replace, matchMode);
        QCOMPARE(result, expected);
        QCOMPARE(nameWouldChange(name, find, replace), result != name);
        // The rules on bytes, wherever the texts have a UTF-8 form of whole characters.
        if (!expected.contains(QChar(0xDE00)) && !find.contains(QChar(0xD83D))) {
            QCOMPARE(MakeNewName(QByteArrayView(name.toUtf8()), find.toUtf8(), replace.toUtf8(),
                                 matchMode),
                     expectedOfBytes.toUtf8());
        }
    }
}

// The rules match code unit for code unit where the name and the find string are both below
// U+0300. That holds because below U+0300 every code point is a starter, its own NFC form, and
// never the second half of a composition: Qt's tables must still say so.
void NameRulesTest::textBelowCombiningMarksIsComposed() {
    for (char32_t codePoint = 0; codePoint < 0x300; ++codePoint) {
        const QString text = QString::fromUcs4(&codePoint, 1);
        QCOMPARE(QChar::combiningClass(codePoint), 0);
        QCOMPARE(text.normalized(QString::NormalizationForm_C), text);
    }
    for (char32_t codePoint = 0; codePoint <= QChar::LastValidCodePoint; ++codePoint) {
        if (QChar::isSurrogate(codePoint) || QChar::decompositionTag(codePoint) != QChar::Canonical)
            continue;
        const QList<uint> parts = QChar::decomposition(codePoint).toUcs4();
        for (qsizetype i = 1; i < parts.size(); ++i)
            QVERIFY2(parts[i] >= 0x300, qPrintable(QString::number(codePoint, 16)));
    }
}

// A find that ignores case: its occurrences, each in brackets, and none fewer than the exact
// find's in the same name.
void NameRulesTest::ignoringCase_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char* title, const QString& name, const QString& find,
                        const QString& expected) {
        QTest::newRow(title) << name << find << expected;
    };
    row("ascii", u"IMG_1.jpg img_2"_s, u"img_"_s, u"[IMG_]1.jpg [img_]2"_s);
    row("composed-finds-decomposed", u"Cafe\u0301.txt"_s, u"CAF\u00C9"_s, u"[Cafe\u0301].txt"_s);
    row("decomposed-finds-composed", u"CAF\u00C9.txt"_s, u"cafe\u0301"_s, u"[CAF\u00C9].txt"_s);
    row("rest-of-name-untouched", u"CAFE\u0301-e\u0301"_s, u"caf\u00E9"_s,
        u"[CAFE\u0301]-e\u0301"_s);
    // Simple case folding: the capital sharp s is the small one, but neither is "ss".
    row("capital-sharp-s", u"Stra\u00DFe.txt"_s, u"STRA\u1E9EE"_s, u"[Stra\u00DFe].txt"_s);
    row("small-sharp-s", u"STRA\u1E9EE.txt"_s, u"stra\u00DFe"_s, u"[STRA\u1E9EE].txt"_s);
    row("sharp-s-is-not-ss", u"Stra\u00DFe.txt"_s, u"STRASSE"_s, u"Stra\u00DFe.txt"_s);
    row("final-sigma", u"\u03BF\u03B4\u03BF\u03C2.txt"_s, u"\u039F\u0394\u039F\u03A3"_s,
        u"[\u03BF\u03B4\u03BF\u03C2].txt"_s);
    row("capital-sigma", u"\u039F\u0394\u039F\u03A3.txt"_s, u"\u03BF\u03B4\u03BF\u03C2"_s,
        u"[\u039F\u0394\u039F\u03A3].txt"_s);
    row("kelvin-sign-by-k", u"300\u212A.txt"_s, u"k"_s, u"300[\u212A].txt"_s);
    row("k-by-kelvin-sign", u"300K.txt"_s, u"\u212A"_s, u"300[K].txt"_s);
    row("angstrom-sign", u"10 \u212B.txt"_s, u"\u00E5"_s, u"10 [\u212B].txt"_s);
    row("micro-sign", u"5\u00B5m"_s, u"\u039C"_s, u"5[\u00B5]m"_s);
    row("dotted-capital-i", u"\u0130.txt"_s, u"i\u0307"_s, u"[\u0130].txt"_s);
    // Folding makes a letter of the mark: ᾳ reads as αι ignoring case.
    row("ypogegrammeni", u"\u1FB3.txt"_s, u"\u0391\u0399"_s, u"[\u1FB3].txt"_s);
    row("jamo-by-syllable", u"\u1112\u1161\u11AB.txt"_s, u"\uD55C"_s,
        u"[\u1112\u1161\u11AB].txt"_s);
    row("syllable-by-jamo", u"\uD55C.txt"_s, u"\u1112\u1161\u11AB"_s, u"[\uD55C].txt"_s);
    row("deseret", u"\U00010400.txt"_s, u"\U00010428"_s, u"[\U00010400].txt"_s);
    // No span cuts a character in two, except one of the folded code units, as the exact find.
    row("syllable-missing-final-jamo", u"\u1100\u1161\u11A8.txt"_s, u"\uAC00"_s,
        u"\u1100\u1161\u11A8.txt"_s);
    row("acute-and-dot-below", u"Cafe\u0301\u0323.txt"_s, u"CAF\u00C9"_s,
        u"Cafe\u0301\u0323.txt"_s);
    row("letter-before-its-mark", u"Cafe\u0301.txt"_s, u"CAFE"_s, u"[Cafe]\u0301.txt"_s);
    row("exact-before-its-mark", u"Cafe\u0301\u0323.txt"_s, u"CAFE\u0301"_s,
        u"[Cafe\u0301]\u0323.txt"_s);
}

void NameRulesTest::ignoringCase() {
    QFETCH(QString, name);
    QFETCH(QString, find);
    QFETCH(QString, expected);
    QCOMPARE(bracketed(name, occurrences(name, find, LetterCase::Ignored)), expected);
    const std::vector<NameSpan> first =
        findOccurrences(name, LiteralFind(find, LetterCase::Ignored), MatchMode::FirstOccurrence);
    QCOMPARE(first.size(),
             std::min<size_t>(1, occurrences(name, find, LetterCase::Ignored).size()));
    QCOMPARE(whereNarrower(name, find), QString());
}

// Names and find strings like those above, in every case and form, against each other: a
// find that ignores case finds something wherever the exact find does, and no later.
void NameRulesTest::ignoringCaseNeverNarrower() {
    QStringList texts{u"e\u0301\u0323"_s,
                      u"\u1EB9\u0301"_s,
                      u"\u03C3\u03C2\u03A3"_s,
                      u"\u0345\u0391"_s,
                      u"\u1100\u1161\u11A8\uAC00"_s,
                      u"\u0130i\u0307I"_s};
    for (const char* text : {"IMG_1.jpg",
                             "Cafe\u0301.txt",
                             "CAF\u00C9",
                             "Stra\u00DFe",
                             "STRA\u1E9EE",
                             "STRASSE",
                             "\u03BF\u03B4\u03BF\u03C2",
                             "\u039F\u0394\u039F\u03A3",
                             "300\u212A",
                             "K",
                             "10 \u212B",
                             "\u00E5",
                             "5\u00B5m",
                             "\u039C",
                             "\u0130",
                             "i\u0307",
                             "\u1FB3",
                             "\u0391\u0399",
                             "\u1112\u1161\u11AB",
                             "\uD55C",
                             "\U00010400",
                             "\U00010428"}) {
        texts << QString::fromUtf8(text);
    }
    QStringList all;
    for (const QString& text : texts) {
        for (const QString& cased : {text, text.toUpper(), text.toLower(), text.toCaseFolded()}) {
            all << cased << cased.normalized(QString::NormalizationForm_C)
                << cased.normalized(QString::NormalizationForm_D);
        }
    }
    all.removeDuplicates();
    for (const QString& name : all) {
        for (const QString& whole : all) {
            // The find string: the text, and each of its pieces.
            for (qsizetype length = 1; length <= whole.size(); ++length) {
                for (qsizetype at = 0; at + length <= whole.size(); ++at) {
                    const QString find = whole.sliced(at, length);
                    const QString narrower = whereNarrower(name, find);
                    QVERIFY2(narrower.isEmpty(), qPrintable(narrower));
                }
            }
        }
    }
}

// Simple case folding gives each code point one in the same plane, so that a folded name keeps
// its offsets; a starter folds to a starter, so that a character's folding begins with one; and
// below U+00C0 a folded code unit needs no decomposing.
void NameRulesTest::foldingKeepsOffsetsAndStarters() {
    for (char32_t codePoint = 0; codePoint <= QChar::LastValidCodePoint; ++codePoint) {
        if (QChar::isSurrogate(codePoint))
            continue;
        const char32_t folded = QChar::toCaseFolded(codePoint);
        QVERIFY2(QChar::requiresSurrogates(codePoint) == QChar::requiresSurrogates(folded),
                 qPrintable(QString::number(codePoint, 16)));
        if (QChar::combiningClass(codePoint) == 0)
            QVERIFY2(QChar::combiningClass(folded) == 0,
                     qPrintable(QString::number(codePoint, 16)));
        // Below U+00C0, the folding is its own canonical caseless form: one code unit.
        if (codePoint < 0xC0) {
            const QString text = QString::fromUcs4(&folded, 1);
            QCOMPARE(text.normalized(QString::NormalizationForm_D), text);
            QCOMPARE(text.size(), 1);
        }
    }
}

void NameRulesTest::namesNormalizedForPatterns_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("composed");    // NFC, else NFD
    QTest::addColumn<QString>("expected"); // a null string where the name is in that form
    QTest::addColumn<QList<qsizetype>>("nameAt");

    QTest::newRow("ascii") << u"name.txt"_s << true << QString() << QList<qsizetype>{};
    QTest::newRow("composed-already") << u"caf\u00E9"_s << true << QString() << QList<qsizetype>{};
    QTest::newRow("decomposed-already")
        << u"cafe\u0301"_s << false << QString() << QList<qsizetype>{};
    QTest::newRow("composed") << u"e\u0301x"_s << true << u"\u00E9x"_s << QList<qsizetype>{0, 2, 3};
    QTest::newRow("decomposed") << u"\u00E9x"_s << false << u"e\u0301x"_s
                                << QList<qsizetype>{0, -1, 1, 2};
    // A mark composition leaves beside its letter is no place in the name.
    QTest::newRow("mark-left-beside")
        << u"e\u0301\u0323x"_s << true << u"\u1EB9\u0301x"_s << QList<qsizetype>{0, -1, 3, 4};
    QTest::newRow("jamo") << u"\u1100\u1161\u11A8-"_s << true << u"\uAC01-"_s
                          << QList<qsizetype>{0, 3, 4};
    QTest::newRow("unchanged-character-maps-through")
        << u"q\u0308e\u0301"_s << true << u"q\u0308\u00E9"_s << QList<qsizetype>{0, 1, 2, 4};
    QTest::newRow("changed-and-unchanged")
        << u"a\u0308\u0301 e\u0301"_s << true << u"\u00E4\u0301 \u00E9"_s
        << QList<qsizetype>{0, -1, 3, 4, 6};
}

void NameRulesTest::namesNormalizedForPatterns() {
    QFETCH(QString, name);
    QFETCH(bool, composed);
    QFETCH(QString, expected);
    QFETCH(QList<qsizetype>, nameAt);
    const std::optional<NormalizedName> made = normalizeForPattern(
        name, composed ? QString::NormalizationForm_C : QString::NormalizationForm_D);
    QCOMPARE(made.has_value(), !expected.isNull());
    if (!made)
        return;
    QCOMPARE(made->text, expected);
    QCOMPARE(QList<qsizetype>(made->nameAt.begin(), made->nameAt.end()), nameAt);
}

QTEST_APPLESS_MAIN(NameRulesTest)
#include "tst_NameRules.moc"
