#include "NameRules.h"

#include <QTest>
#include <vector>

using namespace Qt::StringLiterals;

// The name rules, row by row. A row marked "either" must give the same result in both modes.
class NameRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rules_data();
    void rules();
};

void NameRulesTest::rules_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("expected");

    const auto row = [](const char* title, const QString& name, const QString& find,
                        const QString& replace, const char* mode, const QString& expected) {
        QTest::newRow(title) << name << find << replace << QString::fromLatin1(mode) << expected;
    };
    // The examples the rules are defined by.
    row("first-of-two", u"abcabc.txt"_s, u"abc"_s, u"x"_s, "first", u"xabc.txt"_s);
    row("all-of-two", u"abcabc.txt"_s, u"abc"_s, u"x"_s, "all", u"xx.txt"_s);
    row("prefix", u"abcabc.txt"_s, {}, u"x"_s, "either", u"xabcabc.txt"_s);
    row("prefix-empty", u"abcabc.txt"_s, {}, {}, "either", u"abcabc.txt"_s);
    row("no-overlap", u"aaa.txt"_s, u"aa"_s, u"b"_s, "either", u"ba.txt"_s);
    row("replacement-not-searched", u"ab.txt"_s, u"a"_s, u"aa"_s, "all", u"aab.txt"_s);
    row("case-matters", u"photo.txt"_s, u"Photo"_s, u"image"_s, "either", u"photo.txt"_s);
    row("find-longer-than-name", u"a.txt"_s, u"abcdefgh"_s, u"x"_s, "either", u"a.txt"_s);
    row("whole-name", u"note.txt"_s, u"note.txt"_s, u"q"_s, "either", u"q"_s);
    row("whole-name-deleted", u"note.txt"_s, u"note.txt"_s, {}, "either", QString());
    row("delete-all", u"a-b-c.txt"_s, u"-"_s, {}, "all", u"abc.txt"_s);
    row("delete-first", u"a-b-c.txt"_s, u"-"_s, {}, "first", u"ab-c.txt"_s);
    // Edge cases.
    row("four-as-all", u"aaaa"_s, u"aa"_s, u"b"_s, "all", u"bb"_s);
    row("four-as-first", u"aaaa"_s, u"aa"_s, u"b"_s, "first", u"baa"_s);
    row("at-start", u"xab"_s, u"x"_s, u"y"_s, "either", u"yab"_s);
    row("at-end", u"abx"_s, u"x"_s, u"y"_s, "either", u"aby"_s);
    row("not-found", u"abc"_s, u"z"_s, u"y"_s, "either", u"abc"_s);
    row("case-only-replacement", u"IMG.jpg"_s, u"IMG"_s, u"img"_s, "either", u"img.jpg"_s);
    row("extension-is-name", u"notes.txt"_s, u"txt"_s, u"doc"_s, "either", u"notes.doc"_s);
    row("find-equals-replace", u"aXa"_s, u"a"_s, u"a"_s, "either", u"aXa"_s);
    row("separator-comes-through", u"a.txt"_s, u"a"_s, u"../x"_s, "either", u"../x.txt"_s);
    // An emoji is two code units; a find string may match one of them.
    row("surrogate-pair-whole", u"\U0001F600.txt"_s, u"\U0001F600"_s, u"smile"_s, "either",
        u"smile.txt"_s);
    row("surrogate-half", u"\U0001F600.txt"_s, QString(QChar(0xD83D)), u"x"_s, "either",
        QString(QChar(u'x')) + QChar(0xDE00) + u".txt"_s);
}

void NameRulesTest::rules() {
    QFETCH(QString, name);
    QFETCH(QString, find);
    QFETCH(QString, replace);
    QFETCH(QString, mode);
    QFETCH(QString, expected);

    std::vector<MatchMode> modes;
    if (mode != u"all")
        modes.push_back(MatchMode::FirstOccurrence);
    if (mode != u"first")
        modes.push_back(MatchMode::AllOccurrences);
    for (const MatchMode matchMode : modes) {
        const QString result = MakeNewName(name, find, replace, matchMode);
        QCOMPARE(result, expected);
        QCOMPARE(nameWouldChange(name, find, replace), result != name);
        // The rules on bytes agree wherever the texts have a UTF-8 form of whole characters.
        if (!expected.contains(QChar(0xDE00)) && !find.contains(QChar(0xD83D))) {
            QCOMPARE(MakeNewName(QByteArrayView(name.toUtf8()), find.toUtf8(), replace.toUtf8(),
                                 matchMode),
                     expected.toUtf8());
        }
    }
}

QTEST_APPLESS_MAIN(NameRulesTest)
#include "tst_NameRules.moc"
