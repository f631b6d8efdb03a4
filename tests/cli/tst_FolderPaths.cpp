#include "platform/NativePath.h"
#include "tests/TestFiles.h"
#include "tests/cli/ProgramRun.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The folder a command-line rename works in, through the real program: the path given as an
// argument or taken from the working directory reaches the system and the undo journal byte for
// byte, whatever those bytes are, and ".." means what the system says it means.
class FolderPathsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void folderKeepsItsBytes_data();
    void folderKeepsItsBytes();
    void namesKeepTheirBytes_data();
    void namesKeepTheirBytes();
    void dotDotIsTheSystems_data();
    void dotDotIsTheSystems();
    void unjournaledBatchIsNotUndoable();

private:
    QByteArray root() const { return m_root->path().toUtf8(); }
    // Makes the folder `name` under the root, with `files` in it.
    void makeFolder(const QByteArray& name, const QByteArrayList& files) const;
    QByteArrayList entries(const QByteArray& folder) const {
        return testfiles::entries(pathFromNative(root() + '/' + folder));
    }
    // Runs the program with its journal under `stateHome`, by default "<root>/state".
    programrun::Finished run(const QByteArrayList& arguments, const QByteArray& directory,
                             const QString& stateHome = {}) const;

    std::optional<QTemporaryDir> m_root;
    QByteArrayList m_folders; // made under the root, removed by cleanup()
};

Q_DECLARE_METATYPE(QByteArrayList)

namespace {

const QString Program = QStringLiteral(TOLVANE_PROGRAM);
const QByteArray ByteOrderMark = "\xef\xbb\xbf";

// The last line of JSON lines, as an object.
QJsonObject lastObject(const QByteArray& output) {
    const QByteArrayList lines = output.trimmed().split('\n');
    return QJsonDocument::fromJson(lines.back()).object();
}

} // namespace

void FolderPathsTest::init() {
    m_root.emplace();
    QVERIFY(m_root->isValid());
    m_folders.clear();
}

// Folders and names that are not UTF-8 are beyond QTemporaryDir.
void FolderPathsTest::cleanup() {
    for (auto folder = m_folders.crbegin(); folder != m_folders.crend(); ++folder) {
        const QByteArray path = root() + '/' + *folder;
        testfiles::removeAll(pathFromNative(path));
        ::rmdir(path.constData());
    }
    m_root.reset();
}

void FolderPathsTest::makeFolder(const QByteArray& name, const QByteArrayList& files) const {
    QVERIFY(::mkdir((root() + '/' + name).constData(), 0755) == 0);
    testfiles::writeFiles(pathFromNative(root() + '/' + name), files);
}

programrun::Finished FolderPathsTest::run(const QByteArrayList& arguments,
                                          const QByteArray& directory,
                                          const QString& stateHome) const {
    QProcessEnvironment environment;
    environment.insert(u"XDG_STATE_HOME"_s,
                       stateHome.isEmpty() ? m_root->path() + u"/state"_s : stateHome);
    return programrun::run(Program, arguments, directory, environment);
}

// Each folder has a namesake beside it: the name that a decoder which drops a byte-order mark,
// or shows a stray byte as the replacement character, would make of it.
void FolderPathsTest::folderKeepsItsBytes_data() {
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("namesake");
    QTest::addColumn<QString>("given"); // "argument", "relative" or "working directory"

    const QList<std::array<QByteArray, 3>> folders = {
        {"latin-1", "caf\xe9", "caf\xef\xbf\xbd"},
        {"mark inside", "x" + ByteOrderMark + "y", "xy"},
        {"mark first", ByteOrderMark + "xy", "xy"},
        {"mark after a stray byte", "caf\xe9" + ByteOrderMark, "caf\xe9"},
    };
    for (const auto& [label, folder, namesake] : folders) {
        for (const QString& given : {u"argument"_s, u"relative"_s, u"working directory"_s}) {
            QTest::addRow("%s, %s", label.constData(), qPrintable(given))
                << folder << namesake << given;
        }
    }
}

// The batch renames in that very folder, is journaled, and `--undo` gives its names back.
void FolderPathsTest::folderKeepsItsBytes() {
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, namesake);
    QFETCH(QString, given);
    m_folders << folder << namesake;
    makeFolder(folder, {"a1", "a2"});
    makeFolder(namesake, {"a1", "a2"});

    const QByteArray path = root() + '/' + folder;
    QByteArrayList arguments{"--find", "a", "--replace", "b", "--yes", "--json"};
    QByteArray directory = root();
    if (given == u"argument")
        arguments << path;
    else if (given == u"relative")
        arguments << folder;
    else
        directory = path;
    const programrun::Finished batch = run(arguments, directory);
    QVERIFY2(batch.status == 0, batch.errors.constData());
    QCOMPARE(entries(folder), (QByteArrayList{"b1", "b2"}));
    QCOMPARE(entries(namesake), (QByteArrayList{"a1", "a2"}));
    const QJsonObject end = lastObject(batch.output);
    QCOMPARE(end[u"type"_s].toString(), u"batch-end"_s);
    QCOMPARE(end[u"undoable"_s].toBool(), true);

    const programrun::Finished undo = run({"--undo"}, root());
    QVERIFY2(undo.status == 0, undo.errors.constData());
    QCOMPARE(entries(folder), (QByteArrayList{"a1", "a2"}));
    QCOMPARE(entries(namesake), (QByteArrayList{"a1", "a2"}));
}

// A name that begins with a byte-order mark is a name of its own, beside the name without it; the
// mark is a character that find and replace texts can hold too.
void FolderPathsTest::namesKeepTheirBytes_data() {
    QTest::addColumn<QByteArrayList>("names");
    QTest::addColumn<QByteArray>("find");
    QTest::addColumn<QByteArray>("replace");
    QTest::addColumn<QByteArrayList>("renamed");
    QTest::addColumn<QByteArray>("shown"); // how the plan shows the name with the mark

    QTest::newRow("beside its namesake")
        << QByteArrayList{ByteOrderMark + "one.txt", "one.txt"} << QByteArray(".txt")
        << QByteArray(".md") << QByteArrayList{"one.md", ByteOrderMark + "one.md"}
        << QByteArray("$'\\xEF\\xBB\\xBFone.txt' -> $'\\xEF\\xBB\\xBFone.md'");
    QTest::newRow("found") << QByteArrayList{ByteOrderMark + "one.txt", "two.txt"} << ByteOrderMark
                           << QByteArray("bom-") << QByteArrayList{"bom-one.txt", "two.txt"}
                           << QByteArray("$'\\xEF\\xBB\\xBFone.txt' -> bom-one.txt");
    QTest::newRow("given") << QByteArrayList{"one.txt"} << QByteArray("one")
                           << ByteOrderMark + "two" << QByteArrayList{ByteOrderMark + "two.txt"}
                           << QByteArray("one.txt -> $'\\xEF\\xBB\\xBFtwo.txt'");
}

void FolderPathsTest::namesKeepTheirBytes() {
    QFETCH(QByteArrayList, names);
    QFETCH(QByteArray, find);
    QFETCH(QByteArray, replace);
    QFETCH(QByteArrayList, renamed);
    QFETCH(QByteArray, shown);
    m_folders << "album";
    makeFolder("album", names);

    const programrun::Finished batch =
        run({"--find", find, "--replace", replace, "--yes", "album"}, root());
    QVERIFY2(batch.status == 0, batch.errors.constData());
    QCOMPARE(entries("album"), renamed);
    QVERIFY2(batch.output.contains(shown), batch.output.constData());
}

// With "link" a symbolic link to "real/inner", "link/.." is "real", as the system reads it, not
// the root as the text would have it; a ".." after a path that leads nowhere is refused.
void FolderPathsTest::dotDotIsTheSystems_data() {
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("renamed"); // the folder renamed in, from the root; "" for none
    QTest::addColumn<QByteArray>("shown");   // the path the program names it by

    const auto row = [](const char* label, QByteArray given, QByteArray renamed, QByteArray shown) {
        QTest::newRow(label) << given << renamed << shown;
    };
    row("after a link", "link/..", "real", "real");
    row("twice after a link", "link/../..", ".", ".");
    row("after a link, absolute", "@/link/..", "real", "real");
    // No ".." to read: the path keeps the link, as given.
    row("at the end of a link's way", "link/./", "real/inner", "link");
    row("without a link", "real/inner/..", "real", "real");
    row("after nothing", "missing/..", {}, {});
    row("after a file", "real/a1/..", {}, {});
}

void FolderPathsTest::dotDotIsTheSystems() {
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, renamed);
    QFETCH(QByteArray, shown);
    m_folders << "real"
              << "real/inner";
    makeFolder("real", {"a1"});
    makeFolder("real/inner", {"a1"});
    testfiles::writeFile(m_root->path(), "a1");
    QVERIFY(::symlink("real/inner", (root() + "/link").constData()) == 0);
    given.replace("@", root());

    const programrun::Finished batch =
        run({"--find", "a", "--replace", "b", "--yes", given}, root());
    for (const QByteArray folder : {".", "real", "real/inner"}) {
        const QByteArray name = folder == renamed ? "b1" : "a1";
        QVERIFY2(entries(folder).contains(name), folder.constData());
    }
    if (renamed.isEmpty()) {
        QCOMPARE(batch.status, 2);
        // A folder that is not there is told as such, another failure as the folder's.
        QVERIFY2(batch.errors.contains(given + "\u201d cannot be opened") ||
                     batch.errors.contains(given + "\u201d does not exist"),
                 batch.errors.constData());
        return;
    }
    QVERIFY2(batch.status == 0, batch.errors.constData());
    // It names the folder that it renamed in, which the journal keeps for the undo.
    const QByteArray where = shown == "." ? root() : root() + '/' + shown;
    QVERIFY2(batch.output.contains(" in \u201c" + where + "\u201d."), batch.output.constData());
    const programrun::Finished undo = run({"--undo"}, root());
    QVERIFY2(undo.status == 0, undo.errors.constData());
    QVERIFY(entries(renamed).contains("a1"));
}

// Where the journal cannot be written, the batch is told as one that cannot be undone before it
// starts, and its end does not call it undoable.
void FolderPathsTest::unjournaledBatchIsNotUndoable() {
    m_folders << "album";
    makeFolder("album", {"a1"});
    testfiles::writeFile(m_root->path(), "state-file");

    const programrun::Finished batch =
        run({"--find", "a", "--replace", "b", "--yes", "--json", "album"}, root(),
            m_root->path() + u"/state-file"_s);
    QVERIFY2(batch.status == 0, batch.errors.constData());
    QVERIFY2(batch.errors.contains("this batch could not be undone: "), batch.errors.constData());
    QCOMPARE(entries("album"), QByteArrayList{"b1"});
    QCOMPARE(lastObject(batch.output)[u"undoable"_s].toBool(), false);
}

QTEST_GUILESS_MAIN(FolderPathsTest)
#include "tst_FolderPaths.moc"
