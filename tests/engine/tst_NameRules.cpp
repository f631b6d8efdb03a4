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
};

namespace {

constexpr std::optional<MatchMode> First = MatchMode::FirstOccurrence;
constexpr std::optional<MatchMode> All = MatchMode::AllOccurrences;
constexpr std::optional<MatchMode> Either = std::nullopt;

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

QTEST_APPLESS_MAIN(NameRulesTest)
#include "tst_NameRules.moc"
