/*
 * Drives the real command-line program over real files in a fresh temporary folder to check rules
 * beyond plain find and replace. Each data row describes its files as short strings, which
 * makeFiles turns into files with chosen contents, modification times, EXIF dates or song tags.
 * run then starts the program in that folder with a fixed environment. rules hands the arguments
 * and expected plan to programrun::checkPlanBatchUndo. refusals checks the exit status, a pattern
 * over standard error, and that the folder is byte for byte as before; init must run before
 * makeFiles, and cleanup removes everything a row left.
 */
#include "tests/TestFiles.h"
#include "tests/cli/ProgramRun.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <exiv2/exiv2.hpp>
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

using namespace Qt::StringLiterals;

// The kinds of rules of the command line beyond a find and a replacement, through the real
// program on real files: case, the name's parts, the file's times, the date a photo was taken,
// a song's tags, several rules in turn, which files, their order, steps and padded groups. Each
// plan is shown, carried out and undone.
class RuleKindsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void rules_data();
    void rules();
    void refusals_data();
    void refusals();
    void jsonShowsFactsRefused();

private:
    // Starts the program in m_folder with a two-variable environment, so the results do not depend
    // on the caller's time zone or state directory.
    programrun::Finished run(const QStringList& arguments) const;
    // Makes the files of a row: see rules_data().
    void makeFiles(const QByteArrayList& wanted) const;

    // Optional so that init can build a new temporary directory for each row and cleanup can
    // delete it by resetting.
    std::optional<QTemporaryDir> m_root;
    QString m_folder; // "<root>/Holiday 2024"
};

namespace {

// The path of the program under test, taken from the TOLVANE_PROGRAM definition given at build
// time.
const QString Program = QStringLiteral(TOLVANE_PROGRAM);

// The smallest JPEG image there is (one pixel), to which the test adds its EXIF data.
const QByteArray OnePixelJpeg = QByteArray::fromHex(
    "ffd8ffe000104a46494600010101004800480000ffdb004300030202020202030202020303030304060404040404"
    "080606050609080a0a090809090a0c0f0c0a0b0e0b09090d110d0e0f101011100a0c12131210130f101010ffc900"
    "0b080001000101011100ffcc000600101005ffda0008010100003f00d2cf20ffd9");

// An MPEG-1 Layer III stream of a few silent frames (128 kb/s, 44.1 kHz).
QByteArray silentMp3() {
    // 417 bytes is one frame at 128 kb/s and 44.1 kHz without the padding bit (144 × 128000 /
    // 44100 = 417.96, rounded down); the rest of the frame stays zero, which is silence.
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x64);
    // Eight identical frames, so a tag library finding the first frame sees a stream that
    // continues.
    return frame.repeated(8);
}

// A FLAC stream with its STREAMINFO block and no audio.
QByteArray emptyFlac() {
    // The four-byte marker every FLAC stream opens with, before its metadata blocks.
    QByteArray flac("fLaC");
    // The first byte's top bit marks this as the last metadata block, so the stream needs no other
    // block; 34 is 2+2+3+3+8+16 bytes.
    flac += QByteArray::fromHex("80000022");             // the last block: STREAMINFO, 34 bytes
    // Two 16-bit block sizes, then two 24-bit frame sizes of zero.
    flac += QByteArray::fromHex("10001000000000000000"); // block sizes 4096, frame sizes unknown
    // 44100 Hz in 20 bits, 2 channels, 16 bits a sample, no samples counted.
    const quint64 packed = (quint64{44100} << 44) | (quint64{1} << 41) | (quint64{15} << 36);
    // Writes the 64-bit word most significant byte first: 44100 fills the top 20 bits (64 − 20 =
    // 44), channels minus one (1) sits in 3 bits at 41, bits per sample minus one (15) in 5 bits
    // at 36, and the low 36 bits, the sample count, stay zero.
    for (int shift = 56; shift >= 0; shift -= 8)
        flac += char((packed >> shift) & 0xFF);
    flac += QByteArray(16, '\0'); // no MD5 signature
    return flac;
}

// Sets both the access time and the modification time to the same whole second; a failed QVERIFY
// here returns only from this helper, so callers check QTest::currentTestFailed afterwards.
void setModified(const QByteArray& path, qint64 seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, 0) == 0);
}

// Builds one regex rule: --regex, then a --find and --replace pair.
QStringList regex(const QString& find, const QString& replace) {
    return {u"--regex"_s, u"--find"_s, find, u"--replace"_s, replace};
}

} // namespace

// A fresh root for every row; the folder name holds a space and a year so that {parent} and
// quoting in the plan can be checked.
void RuleKindsTest::init() {
    m_root.emplace();
    QVERIFY(m_root->isValid());
    m_folder = m_root->path() + u"/Holiday 2024"_s;
    QVERIFY(QDir().mkpath(m_folder));
}

void RuleKindsTest::cleanup() {
    m_root.reset();
}

programrun::Finished RuleKindsTest::run(const QStringList& arguments) const {
    QProcessEnvironment environment;
    // Keeps the program's state files inside the temporary root, which cleanup deletes.
    environment.insert(u"XDG_STATE_HOME"_s, m_root->path() + u"/state"_s);
    // Modification times are written in the local time of a zone east of UTC.
    environment.insert(u"TZ"_s, u"JST-9"_s);
    // The program runs with m_folder as its working directory, so the rules act on the files
    // makeFiles wrote there.
    return programrun::run(Program, arguments, m_folder, environment);
}

// Each file wanted is "NAME" or "NAME|KEY=VALUE|...": size=N (the file's bytes), mtime=SECONDS,
// taken=EXIF DATE (a JPEG image with that date taken; "none" for none), tags=ARTIST;TITLE;TRACK
// (on an MP3 or a FLAC file, by its extension; "" for a song without tags).
void RuleKindsTest::makeFiles(const QByteArrayList& wanted) const {
    // Each part after the first '|' must hold an '='; the key is the text before it and the value
    // the text after.
    for (const QByteArray& file : wanted) {
        const QByteArrayList parts = file.split('|');
        const QByteArray name = parts.front();
        const QByteArray path = testfiles::nativePath(m_folder, name);
        // By default a file holds its own name, so that no two files share the same content.
        QByteArray content = name;
        std::optional<qint64> modified;
        std::optional<QByteArray> taken;
        std::optional<QByteArrayList> tags;
        for (const QByteArray& part : parts.mid(1)) {
            const qsizetype equals = part.indexOf('=');
            const QByteArray key = part.first(equals);
            const QByteArray value = part.sliced(equals + 1);
            // Unknown keys are ignored; later keys of the same name overwrite earlier ones.
            if (key == "size")
                content = QByteArray(value.toInt(), 'x');
            else if (key == "mtime")
                modified = value.toLongLong();
            else if (key == "taken")
                taken = value;
            else if (key == "tags")
                tags = value.split(';');
        }
        // A taken key makes the file a JPEG, even with taken=none, which yields an image with no
        // date.
        if (taken)
            content = OnePixelJpeg;
        // Tags take precedence over size and taken; only a .flac name gets the FLAC stream, and
        // every other name gets MP3 frames.
        if (tags)
            content = name.endsWith(".flac") ? emptyFlac() : silentMp3();
        testfiles::writeFile(m_folder, name, content);
        // EXIF is written only after the file exists, since Exiv2 opens it by its path.
        if (taken && *taken != "none") {
            auto image = Exiv2::ImageFactory::open(path.toStdString());
            QVERIFY(image.get());
            image->readMetadata();
            image->exifData()["Exif.Photo.DateTimeOriginal"] = taken->toStdString();
            image->writeMetadata();
        }
        // "tags=" splits into one empty element, so a size of 1 leaves the song without any tag;
        // only exactly three values are written.
        if (tags && tags->size() == 3) {
            TagLib::FileRef song(path.constData());
            QVERIFY2(!song.isNull() && song.tag(), path.constData());
            song.tag()->setArtist(TagLib::String(tags->at(0).toStdString(), TagLib::String::UTF8));
            song.tag()->setTitle(TagLib::String(tags->at(1).toStdString(), TagLib::String::UTF8));
            // toUInt yields 0 for a track that is not a number.
            song.tag()->setTrack(tags->at(2).toUInt());
            QVERIFY(song.save());
        }
        // Set last because writing EXIF or tags would itself change the modification time.
        if (modified)
            setModified(path, *modified);
    }
}

// The plan lists names in the program's order, which sorts README after notes.tar.gz and a10 after
// a2, while after lists names in byte order.
void RuleKindsTest::rules_data() {
    QTest::addColumn<QByteArrayList>("files");  // NAME|KEY=VALUE...: see makeFiles()
    QTest::addColumn<QStringList>("arguments"); // the rule's; --dry-run, then --yes are added
    QTest::addColumn<QByteArray>("plan");       // the dry run's standard output, exactly
    QTest::addColumn<QByteArrayList>("after");  // every entry after the batch

    // Case, by Unicode's full mapping, as Perl writes its escapes.
    QTest::newRow("upper-to-end") << QByteArrayList{"straße.txt"}
                                  << regex(u"^(.*)\\.txt$"_s, u"\\U$1.txt"_s)
                                  << QByteArray("straße.txt -> STRASSE.TXT\n")
                                  << QByteArrayList{"STRASSE.TXT"};
    // \E ends the upper-casing, so ".txt" after it keeps its case.
    QTest::newRow("upper-up-to-E")
        << QByteArrayList{"straße.txt"} << regex(u"^(.*)\\.txt$"_s, u"\\U$1\\E.txt"_s)
        << QByteArray("straße.txt -> STRASSE.txt\n") << QByteArrayList{"STRASSE.txt"};
    QTest::newRow("lower-then-first-upper")
        << QByteArrayList{"hELLO wORLD.md"} << regex(u"^(\\w+) (\\w+)"_s, u"\\u\\L$1\\E_\\l$2"_s)
        << QByteArray("'hELLO wORLD.md' -> Hello_wORLD.md\n") << QByteArrayList{"Hello_wORLD.md"};
    // done.jpg is already lower case, so it maps to itself and is left out of the plan.
    QTest::newRow("lower-whole-name")
        << QByteArrayList{"IMG_0001.JPG", "ÉTÉ.JPG", "done.jpg"} << regex(u".*"_s, u"\\L$0"_s)
        << QByteArray("IMG_0001.JPG -> img_0001.jpg\n"
                      "ÉTÉ.JPG -> été.jpg\n")
        << QByteArrayList{"done.jpg", "img_0001.jpg", "été.jpg"};
    // The name's parts.
    QTest::newRow("name-ext-parent")
        << QByteArrayList{"IMG_1.jpeg", "README", "notes.tar.gz"}
        << regex(u".*"_s, u"{parent} - {name}{ext}"_s)
        << QByteArray("IMG_1.jpeg -> 'Holiday 2024 - IMG_1.jpeg'\n"
                      "notes.tar.gz -> 'Holiday 2024 - notes.tar.gz'\n"
                      "README -> 'Holiday 2024 - README'\n")
        << QByteArrayList{"Holiday 2024 - IMG_1.jpeg", "Holiday 2024 - README",
                          "Holiday 2024 - notes.tar.gz"};
    // "b" has no extension, so {ext} is empty, its name does not change, and it stays out of the
    // plan.
    QTest::newRow("ext-upper") << QByteArrayList{"a.jpeg", "b"}
                               << regex(u".*"_s, u"{name}\\U{ext}"_s)
                               << QByteArray("a.jpeg -> a.JPEG\n") << QByteArrayList{"a.JPEG", "b"};
    // Modification times, in the local time of TZ (9 hours east): 1700000000 is
    // 2023-11-14 22:13:20 UTC.
    QTest::newRow("mtime-local") << QByteArrayList{"scan.pdf|mtime=1700000000",
                                                   "older.pdf|mtime=1600000000"}
                                 << regex(u".*"_s, u"{mtime:%Y-%m-%d %H.%M.%S}{ext}"_s)
                                 << QByteArray("older.pdf -> '2020-09-13 21.26.40.pdf'\n"
                                               "scan.pdf -> '2023-11-15 07.13.20.pdf'\n")
                                 << QByteArrayList{"2020-09-13 21.26.40.pdf",
                                                   "2023-11-15 07.13.20.pdf"};
    // The date a photo was taken, numbered in the order they were taken.
    QTest::newRow("taken-in-order")
        << QByteArrayList{"IMG_0001.JPG|taken=2024:06:02 09:00:00",
                          "IMG_0002.JPG|taken=2024:06:01 18:30:05",
                          "DSC_7.jpg|taken=2024:06:01 18:30:05"}
        << (regex(u".*"_s, u"{taken:%Y-%m-%d}_{n:3}\\L{ext}"_s) +
            QStringList{u"--sort"_s, u"taken"_s})
        << QByteArray("DSC_7.jpg -> 2024-06-01_001.jpg\nIMG_0002.JPG -> 2024-06-01_002.jpg\n"
                      "IMG_0001.JPG -> 2024-06-02_003.jpg\n")
        << QByteArrayList{"2024-06-01_001.jpg", "2024-06-01_002.jpg", "2024-06-02_003.jpg"};
    // ^\w+ replaces only "a" or "b", leaving ".jpg"; --reverse numbers the newest photo first.
    QTest::newRow("taken-reversed")
        << QByteArrayList{"a.jpg|taken=2023:01:01 00:00:00", "b.jpg|taken=2024:01:01 00:00:00"}
        << (regex(u"^\\w+"_s, u"{n}-{taken:%Y}"_s) + QStringList{u"--sort=taken"_s, u"--reverse"_s})
        << QByteArray("b.jpg -> 1-2024.jpg\na.jpg -> 2-2023.jpg\n")
        << QByteArrayList{"1-2024.jpg", "2-2023.jpg"};
    // A song's tags, on an MP3 and a FLAC file.
    QTest::newRow("tags") << QByteArrayList{"01.mp3|tags=Nina Simone;Sinnerman;7",
                                            "x.flac|tags=Björk;Jóga;2"}
                          << regex(u".*"_s, u"{track:2} {artist} - {title}{ext}"_s)
                          << QByteArray("01.mp3 -> '07 Nina Simone - Sinnerman.mp3'\n"
                                        "x.flac -> '02 Björk - Jóga.flac'\n")
                          << QByteArrayList{"02 Björk - Jóga.flac",
                                            "07 Nina Simone - Sinnerman.mp3"};
    // Several rules, each on the name the one before made.
    QTest::newRow("rules-in-turn")
        << QByteArrayList{"IMG_0001.JPG", "IMG_0002.jpg", "notes.txt"}
        << QStringList{u"--find"_s, u"IMG_"_s, u"--replace"_s, u"Lisbon "_s,
                       u"--find"_s, u".JPG"_s, u"--replace"_s, u".jpg"_s}
        << QByteArray("IMG_0001.JPG -> 'Lisbon 0001.jpg'\nIMG_0002.jpg -> 'Lisbon 0002.jpg'\n")
        << QByteArrayList{"Lisbon 0001.jpg", "Lisbon 0002.jpg", "notes.txt"};
    // The first rule turns a-b.txt into a_b.txt; the second captures "a" and "b" and writes $2
    // then $1 in upper case, giving BA.txt.
    QTest::newRow("later-rule-on-earlier-name")
        << QByteArrayList{"a-b.txt"}
        << QStringList{u"--regex"_s, u"--find"_s,         u"-"_s,         u"--replace"_s, u"_"_s,
                       u"--find"_s,  u"^(\\w+)_(\\w+)"_s, u"--replace"_s, u"\\U$2$1"_s}
        << QByteArray("a-b.txt -> BA.txt\n") << QByteArrayList{"BA.txt"};
    // Which files: globs as the shell matches them.
    QTest::newRow("include-exclude")
        << QByteArrayList{"a.jpg", "b.jpg", "c.png", "d.JPG"}
        << QStringList{u"--find"_s, u""_s,          u"--replace"_s, u"x-"_s,        u"--include"_s,
                       u"*.jpg"_s,  u"--include"_s, u"*.JPG"_s,     u"--exclude"_s, u"b*"_s}
        << QByteArray("a.jpg -> x-a.jpg\nd.JPG -> x-d.JPG\n")
        << QByteArrayList{"b.jpg", "c.png", "x-a.jpg", "x-d.JPG"};
    // The class matches one character, so img10 is left out and so is imgA.
    QTest::newRow("include-character-class")
        << QByteArrayList{"img1.jpg", "img10.jpg", "imgA.jpg"}
        << QStringList{u"--find"_s, u"img"_s,       u"--replace"_s,
                       u"p"_s,      u"--include"_s, u"img[0-9].jpg"_s}
        << QByteArray("img1.jpg -> p1.jpg\n") << QByteArrayList{"img10.jpg", "imgA.jpg", "p1.jpg"};
    // Orders, steps and padded groups.
    QTest::newRow("by-size") << QByteArrayList{"big|size=300", "small|size=10", "middle|size=200"}
                             << (regex(u".*"_s, u"{n}-$0"_s) + QStringList{u"--sort"_s, u"size"_s})
                             << QByteArray("small -> 1-small\nmiddle -> 2-middle\nbig -> 3-big\n")
                             << QByteArrayList{"1-small", "2-middle", "3-big"};
    // Reversed by time: b (3000) gets 1, c (2000) gets 2, and a (1000) gets 3.
    QTest::newRow("by-mtime-reversed")
        << QByteArrayList{"a|mtime=1000", "b|mtime=3000", "c|mtime=2000"}
        << (regex(u".*"_s, u"{n}$0"_s) + QStringList{u"--sort=mtime"_s, u"--reverse"_s})
        << QByteArray("b -> 1b\nc -> 2c\na -> 3a\n") << QByteArrayList{"1b", "2c", "3a"};
    // Reversed, a10 comes first; only the first "a" is replaced, and the counter is padded to two
    // digits.
    QTest::newRow("names-reversed") << QByteArrayList{"a1", "a2", "a10"}
                                    << (regex(u"a"_s, u"{n:2}_"_s) + QStringList{u"--reverse"_s})
                                    << QByteArray("a10 -> 01_10\na2 -> 02_2\na1 -> 03_1\n")
                                    << QByteArrayList{"01_10", "02_2", "03_1"};
    // --start 10 with --step 10 counts 10, 20, 30, each padded to three digits.
    QTest::newRow("step") << QByteArrayList{"a", "b", "c"}
                          << (regex(u"^"_s, u"{n:3}_"_s) +
                              QStringList{u"--start"_s, u"10"_s, u"--step"_s, u"10"_s})
                          << QByteArray("a -> 010_a\nb -> 020_b\nc -> 030_c\n")
                          << QByteArrayList{"010_a", "020_b", "030_c"};
    // A number longer than the width keeps all its digits: 1234 stays 1234.
    QTest::newRow("padded-group") << QByteArrayList{"track7.mp3", "track12.mp3", "track1234.mp3"}
                                  << regex(u"^track(\\d+)"_s, u"{$1:3}"_s)
                                  << QByteArray("track7.mp3 -> 007.mp3\ntrack12.mp3 -> 012.mp3\n"
                                                "track1234.mp3 -> 1234.mp3\n")
                                  << QByteArrayList{"007.mp3", "012.mp3", "1234.mp3"};
}

void RuleKindsTest::rules() {
    QFETCH(QByteArrayList, files);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, plan);
    QFETCH(QByteArrayList, after);
    makeFiles(files);
    // makeFiles cannot stop its caller with QVERIFY, so a failure while writing the files ends the
    // row here.
    if (QTest::currentTestFailed())
        return;
    programrun::checkPlanBatchUndo([this](const QStringList& given) { return run(given); },
                                   m_folder, arguments, plan, after);
}

// What cannot be followed, and files that lack what the replacement asks of them: a clear
// message, and nothing renamed.
void RuleKindsTest::refusals_data() {
    // Exit status 2 marks arguments refused before any file is read, and 1 marks files that lack
    // what the replacement asks for.
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QStringList>("arguments"); // --yes is added
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("errors"); // a pattern

    // Two files that both match "a", so a refused rule would otherwise have had something to
    // rename.
    const QByteArrayList two{"a1.txt", "a2.txt"};
    QTest::newRow("unknown-field")
        << two << regex(u"a"_s, u"{camera}"_s) << 2
        << u"^tolvane: --replace has \\{camera\\} at character 1, which is no counter and no "
           u"field: "_s;
    // A width is refused on a field such as {name}; the rows above accept widths on {n}, {track}
    // and groups.
    QTest::newRow("field-with-stray-width")
        << two << regex(u"a"_s, u"{name:3}"_s) << 2 << u"^tolvane: --replace has \\{name:3\\} "_s;
    QTest::newRow("bad-format") << two << regex(u"a"_s, u"{mtime:%Y-%Q}"_s) << 2
                                << u"^tolvane: --replace has \\{mtime:%Y-%Q\\} at character 1, "
                                   u"whose FORMAT is not one date and strftime write"_s;
    QTest::newRow("format-ends-in-percent")
        << two << regex(u"a"_s, u"{taken:%Y%}"_s) << 2 << u"whose FORMAT is not one"_s;
    QTest::newRow("case-without-regex")
        << two << QStringList{u"--find"_s, u"a"_s, u"--replace"_s, u"\\Ub"_s} << 2
        << u"^tolvane: --replace has \\\\U at character 1, which changes case only in the "
           u"replacement of a pattern"_s;
    QTest::newRow("step-zero") << two << (regex(u"a"_s, u"{n}"_s) + QStringList{u"--step=0"_s}) << 2
                               << u"^tolvane: --step takes a whole number from 1 "_s;
    QTest::newRow("step-without-regex")
        << two << QStringList{u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"--step=2"_s} << 2
        << u"^tolvane: --step goes only with --regex"_s;
    QTest::newRow("bad-sort") << two
                              << QStringList{u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s,
                                             u"--sort=date"_s}
                              << 2 << u"^tolvane: --sort takes name, mtime, size or taken, "_s;
    QTest::newRow("unpaired-rules")
        << two << QStringList{u"--find"_s, u"a"_s, u"--replace"_s, u"b"_s, u"--find"_s, u"c"_s} << 2
        << u"^tolvane: --find was given twice and --replace once"_s;
    // The first rule is valid, yet the second one's unclosed group is still refused before
    // anything runs.
    QTest::newRow("second-rule-wrong")
        << two << QStringList{u"--regex"_s, u"--find"_s, u"a"_s,         u"--replace"_s, u"b"_s,
                              u"--find"_s,  u"(x"_s,     u"--replace"_s, u"y"_s}
        << 2 << u"^tolvane: the pattern '\\(x' is not valid"_s;
    // Files that lack what the replacement asks: the batch would stop at the first.
    QTest::newRow("taken-of-no-image")
        << QByteArrayList{"a.jpg|taken=2024:01:01 10:00:00", "b.txt"}
        << regex(u".*"_s, u"{taken:%Y}{ext}"_s) << 1
        << u"^tolvane: nothing was renamed: .*b\\.txt.*\\{taken\\} asks for the date a photo was "
           u"taken, and this file is no image"_s;
    QTest::newRow("photo-without-date")
        << QByteArrayList{"a.jpg|taken=none"} << regex(u".*"_s, u"{taken:%Y}{ext}"_s) << 1
        << u"^tolvane: nothing was renamed: .*a\\.jpg.*this image holds none"_s;
    // "tags=" writes no tags, so the MP3 has no artist.
    QTest::newRow("song-without-artist")
        << QByteArrayList{"a.mp3|tags="} << regex(u".*"_s, u"{artist}{ext}"_s) << 1
        << u"^tolvane: nothing was renamed: .*a\\.mp3.*\\{artist\\} asks for the file's artist "
           u"tag, and it has none"_s;
    // The group captures "x", which cannot be padded as a number.
    QTest::newRow("group-not-a-number")
        << QByteArrayList{"track-x.mp3"} << regex(u"^track-(\\w)"_s, u"{$1:2}"_s) << 1
        << u"^tolvane: nothing was renamed: .*track-x\\.mp3.*\\{\\$1:...\\} pads a number"_s;
}

void RuleKindsTest::refusals() {
    QFETCH(QByteArrayList, files);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, errors);
    makeFiles(files);
    if (QTest::currentTestFailed())
        return;
    // Taken before the batch, so that a partial rename is caught as well as a full one.
    const auto before = testfiles::snapshot(m_folder);
    const programrun::Finished batch = run(arguments + QStringList{u"--yes"_s});
    // Standard error is printed on failure so that the refusal's text shows in the test log.
    QVERIFY2(batch.status == status, batch.errors.constData());
    QVERIFY2(QRegularExpression(errors).match(QString::fromUtf8(batch.errors)).hasMatch(),
             batch.errors.constData());
    QCOMPARE(testfiles::snapshot(m_folder), before);
}

// --json shows what a file lacks as the line's reason, before anything is renamed.
void RuleKindsTest::jsonShowsFactsRefused() {
    // One song with tags and one without, so that a single dry run shows both a new name and a
    // reason.
    makeFiles({"a.mp3|tags=Artist;Song;1", "b.mp3|tags="});
    const programrun::Finished dryRun =
        run(regex(u".*"_s, u"{artist} - {title}{ext}"_s) + QStringList{u"--json"_s, u"-n"_s});
    // The dry run reports the missing tag with status 1 even though it renames nothing.
    QCOMPARE(dryRun.status, 1);
    QVERIFY2(dryRun.output.contains("\"Artist - Song.mp3\""), dryRun.output.constData());
    QVERIFY2(dryRun.output.contains("artist tag, and it has none"), dryRun.output.constData());
}

// A test run needs no GUI, only a core event loop for starting processes.
QTEST_GUILESS_MAIN(RuleKindsTest)
#include "tst_RuleKinds.moc"
