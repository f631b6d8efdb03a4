/*
 * Writes and reads the undo journal's three records (batch, end and undo) as text. Each record has
 * a first line with the magic text and the form's version, a "record <kind>" line, named fields
 * one to a line, and a last line with the CRC-32 of all bytes before it. RecordWriter builds a
 * record and closes it in finish(). Each decoder first passes the bytes through recordBody(),
 * which tells a record cut off, foreign, damaged or of a newer form, and then reads the fields
 * with RecordReader in the one order the encoder writes them, refusing any difference as damage.
 * Two helpers compare a file found on disk with a journal line.
 */
#include "engine/undo/JournalRecords.h"

#include "platform/FileNameEncoding.h"

#include <QSet>
#include <array>
#include <charconv>
#include <limits>
#include <zlib.h>

namespace {

// Every record starts with these bytes, directly followed by the version digits and a newline.
constexpr QByteArrayView Magic = "Tolvane undo journal ";
// The newest form of each record, and the oldest read. Batch records have been written in their
// second form, which keeps the folder's birth, its volume, the number of the program's own names,
// the comparison and, on every line, what was renamed, and in their third, which adds, on every
// line, when its file was made. End and undo records have kept their first form.
constexpr qulonglong BatchVersion = 3;
constexpr qulonglong OldestBatchVersion = 2;
constexpr qulonglong EndVersion = 1;
constexpr qulonglong UndoVersion = 1;
// The last line of a record: this field and exactly 8 hex digits, as recordBody() checks.
constexpr QByteArrayView ChecksumField = "checksum ";

// CRC-32 from zlib, as 8 lowercase hex digits padded on the left with zeros: 0x1a2b gives
// "00001a2b".
QByteArray checksumOf(QByteArrayView bytes) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    crc =
        ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    return QByteArray::number(static_cast<qulonglong>(crc), 16).rightJustified(8, '0');
}

// ISO text in UTC, which timeField() requires; text of another time zone would read as damage.
QByteArray recordedTimeText(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODate).toLatin1();
}

// Builds a record: the first line, the fields, and the checksum line at the end.
class RecordWriter {
public:
    // The 256 spare bytes above the hint cover the fixed fields written before the lines.
    RecordWriter(QByteArrayView kind, qulonglong version, qsizetype sizeHint = 0) {
        m_bytes.reserve(sizeHint + 256);
        m_bytes += Magic;
        m_bytes += QByteArray::number(version);
        m_bytes += "\nrecord ";
        m_bytes += kind;
        m_bytes += '\n';
    }

    // The value is written as it is, so it may hold no space or newline; names and paths go
    // through appendBytes().
    RecordWriter& field(QByteArrayView name, QByteArrayView value) {
        m_bytes += name;
        m_bytes += ' ';
        m_bytes += value;
        m_bytes += '\n';
        return *this;
    }
    // An absent number is written as "unknown", which the reader accepts only where
    // Unknown::Allowed.
    RecordWriter& numberField(QByteArrayView name, std::optional<qulonglong> value) {
        return field(name, value ? QByteArray::number(*value) : QByteArray("unknown"));
    }
    RecordWriter& yesNo(QByteArrayView name, bool value) {
        return field(name, value ? "yes" : "no");
    }
    // Length-prefixed, so names may hold spaces or newlines: "a b" is written as "3:a b".
    void appendBytes(QByteArrayView bytes) {
        appendNumber(static_cast<qulonglong>(bytes.size()));
        m_bytes += ':';
        m_bytes += bytes;
    }
    // Without a QByteArray for each number: a batch record has two for every line.
    void appendNumber(qulonglong value) {
        // 24 characters hold the 20 digits of the largest qulonglong.
        std::array<char, 24> digits{};
        auto* const end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
        m_bytes.append(digits.data(), end - digits.data());
    }
    void appendRaw(QByteArrayView bytes) { m_bytes += bytes; }
    // "<seconds> <nanoseconds>", or "unknown".
    void appendBirth(const std::optional<BirthTime>& birth) {
        if (!birth || birth->seconds < 0) {
            appendRaw("unknown");
            return;
        }
        appendNumber(static_cast<qulonglong>(birth->seconds));
        appendRaw(" ");
        appendNumber(birth->nanoseconds);
    }

    // The checksum covers everything written before the checksum line; recordBody() computes it
    // again over the same span. Callable on an rvalue only, as it moves the buffer out.
    QByteArray finish() && {
        const QByteArray checksum = checksumOf(m_bytes);
        m_bytes += ChecksumField;
        m_bytes += checksum;
        m_bytes += '\n';
        return std::move(m_bytes);
    }

private:
    QByteArray m_bytes;
};

// Reads the fields of a record whose frame and checksum were found sound. Every read fails
// (returns nothing) on anything but the exact form RecordWriter writes.
class RecordReader {
public:
    // Each read consumes from the front of `m_rest`; literal() and decimal() leave it unmoved when
    // they fail.
    explicit RecordReader(QByteArrayView body)
        : m_rest(body) {}

    bool literal(QByteArrayView text) {
        if (!m_rest.startsWith(text))
            return false;
        m_rest = m_rest.sliced(text.size());
        return true;
    }
    bool fieldName(QByteArrayView name) { return literal(name) && literal(" "); }
    bool lineEnd() { return literal("\n"); }
    bool atEnd() const { return m_rest.isEmpty(); }

    // Decimal digits, with no leading zero.
    std::optional<qulonglong> decimal() {
        // A leading zero is refused, so each number has one spelling: "0" reads, "007" does not.
        // from_chars fails on values beyond 64 bits.
        qsizetype digits = 0;
        while (digits < m_rest.size() && isDigit(m_rest[digits]))
            ++digits;
        if (digits == 0 || (digits > 1 && m_rest[0] == '0'))
            return std::nullopt;
        qulonglong value = 0;
        const auto [end, error] = std::from_chars(m_rest.data(), m_rest.data() + digits, value);
        if (error != std::errc() || end != m_rest.data() + digits)
            return std::nullopt;
        m_rest = m_rest.sliced(digits);
        return value;
    }
    // The view points into the record read.
    std::optional<QByteArrayView> word() {
        // Reads up to the next space or newline; an empty word is refused.
        qsizetype length = 0;
        while (length < m_rest.size() && m_rest[length] != ' ' && m_rest[length] != '\n')
            ++length;
        if (length == 0)
            return std::nullopt;
        const QByteArrayView value = m_rest.first(length);
        m_rest = m_rest.sliced(length);
        return value;
    }
    // "<length>:<bytes>"; the view points into the record read.
    std::optional<QByteArrayView> bytes() {
        // The length is checked against what remains before slicing, so "5:ab" is refused instead
        // of read past the record.
        const std::optional<qulonglong> length = decimal();
        if (!length || !literal(":") || *length > static_cast<qulonglong>(m_rest.size()))
            return std::nullopt;
        const auto size = static_cast<qsizetype>(*length);
        const QByteArrayView value = m_rest.first(size);
        m_rest = m_rest.sliced(size);
        return value;
    }

    // Whether a number field may say "unknown".
    enum class Unknown { Allowed, Refused };
    // "<name> <number>\n", or "<name> unknown\n" where unknown is allowed.
    std::optional<std::optional<qulonglong>> numberField(QByteArrayView name, Unknown unknown) {
        if (!fieldName(name))
            return std::nullopt;
        std::optional<qulonglong> value;
        // Where unknown is refused, "unknown" fails as a decimal.
        if (!(unknown == Unknown::Allowed && literal("unknown"))) {
            value = decimal();
            if (!value)
                return std::nullopt;
        }
        if (!lineEnd())
            return std::nullopt;
        return value;
    }
    std::optional<bool> yesNoField(QByteArrayView name) {
        if (!fieldName(name))
            return std::nullopt;
        std::optional<bool> value;
        if (literal("yes"))
            value = true;
        else if (literal("no"))
            value = false;
        if (!value || !lineEnd())
            return std::nullopt;
        return value;
    }
    // What RecordWriter::appendBirth() writes: "unknown" reads as nothing.
    std::optional<std::optional<BirthTime>> birth() {
        if (literal("unknown"))
            return std::optional<BirthTime>();
        const std::optional<qulonglong> seconds = decimal();
        if (!seconds || !literal(" "))
            return std::nullopt;
        const std::optional<qulonglong> nanoseconds = decimal();
        if (!nanoseconds ||
            *seconds > static_cast<qulonglong>(std::numeric_limits<qint64>::max()) ||
            *nanoseconds >= 1'000'000'000)
            return std::nullopt;
        return std::optional<BirthTime>(
            BirthTime{static_cast<qint64>(*seconds), static_cast<quint32>(*nanoseconds)});
    }
    std::optional<QDateTime> timeField() {
        if (!fieldName("time"))
            return std::nullopt;
        const std::optional<QByteArrayView> text = word();
        if (!text || !lineEnd())
            return std::nullopt;
        QDateTime time = QDateTime::fromString(QString::fromLatin1(*text), Qt::ISODate);
        if (!time.isValid() || time.timeSpec() != Qt::UTC)
            return std::nullopt;
        return time;
    }

private:
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    QByteArrayView m_rest;
};

Failure fault(FailureKind kind) {
    return Failure{kind, 0, {}};
}

// The fields of a record, and the version of its form.
struct RecordBody {
    QByteArrayView fields;
    qulonglong version = 0;
};

// The fields of a record of that kind: the bytes between its first line and its checksum line,
// once the frame is whole and the checksum matches, of a form from `oldestVersion` to
// `newestVersion`. A form older than any the program wrote is not understood: damaged.
Result<RecordBody> recordBody(QByteArrayView bytes, QByteArrayView kind, qulonglong newestVersion,
                              qulonglong oldestVersion = 1) {
    // Empty bytes, or bytes cut off within the magic text, count as incomplete, not foreign.
    if (Magic.startsWith(bytes))
        return fault(FailureKind::JournalIncomplete);
    if (!bytes.startsWith(Magic))
        return fault(FailureKind::JournalForeign);
    const qsizetype versionEnd = bytes.indexOf('\n');
    if (versionEnd < 0)
        return fault(FailureKind::JournalIncomplete);
    RecordReader version(bytes.sliced(Magic.size(), versionEnd - Magic.size()));
    const std::optional<qulonglong> number = version.decimal();
    // A version below the oldest read is damage; one above the newest is reported as from a newer
    // program.
    if (!number || !version.atEnd() || *number < oldestVersion)
        return fault(FailureKind::JournalDamaged);
    if (*number > newestVersion)
        return fault(FailureKind::JournalNewerVersion);

    // Every record ends with a newline; without one it was cut off mid-line.
    if (!bytes.endsWith('\n'))
        return fault(FailureKind::JournalIncomplete);
    // The search starts before the final newline to find the start of the last line, the checksum
    // line.
    const qsizetype lastLine = bytes.lastIndexOf('\n', bytes.size() - 2) + 1;
    const QByteArrayView checksumLine = bytes.sliced(lastLine).chopped(1);
    // The checksum line must be a line of its own after the first.
    if (lastLine <= versionEnd || !checksumLine.startsWith(ChecksumField) ||
        checksumLine.size() != ChecksumField.size() + 8)
        return fault(FailureKind::JournalIncomplete);
    if (checksumLine.sliced(ChecksumField.size()) != checksumOf(bytes.first(lastLine)))
        return fault(FailureKind::JournalDamaged);

    // The second line must be exactly "record <kind>".
    RecordReader header(bytes.sliced(versionEnd + 1));
    if (!header.fieldName("record") || !header.literal(kind) || !header.lineEnd())
        return fault(FailureKind::JournalDamaged);
    // Skips the first line, then "record " (7 bytes), the kind and its newline: for "batch", 7 + 5
    // + 1 = 13 bytes.
    const qsizetype bodyStart = versionEnd + 1 + 8 + kind.size();
    return RecordBody{bytes.sliced(bodyStart, lastLine - bodyStart), *number};
}

// A count read from a record, where it fits the program's counts.
std::optional<qsizetype> toCount(qulonglong value) {
    if (value > static_cast<qulonglong>(std::numeric_limits<qsizetype>::max()))
        return std::nullopt;
    return static_cast<qsizetype>(value);
}

bool isAllowedName(QByteArrayView name) {
    return !whyNativeNameNotAllowed(name).has_value();
}

// Unknown, and any value not listed, falls through to "unknown".
QByteArrayView typeWord(EntryType type) {
    switch (type) {
    case EntryType::File:
        return "file";
    case EntryType::Link:
        return "link";
    case EntryType::Folder:
        return "folder";
    case EntryType::Other:
        return "other";
    case EntryType::Unknown:
        break;
    }
    return "unknown";
}

// A batch renames only what the file view lists: files and links to them.
std::optional<EntryType> typeFromWord(QByteArrayView word) {
    for (const EntryType type : {EntryType::File, EntryType::Link, EntryType::Unknown}) {
        if (word == typeWord(type))
            return type;
    }
    return std::nullopt;
}

QByteArrayView comparisonWord(NameComparison comparison) {
    return comparison == NameComparison::IgnoresCase ? "ignores-case" : "exact";
}

// The fields the second form of a batch record adds after its folder's inode.
bool readFolderIdentity(RecordReader& reader, BatchRecord& record) {
    if (!reader.fieldName("born"))
        return false;
    const std::optional<std::optional<BirthTime>> born = reader.birth();
    if (!born)
        return false;
    record.folderBirth = *born;
    if (!reader.lineEnd() || !reader.fieldName("volume"))
        return false;
    const std::optional<QByteArrayView> volume = reader.bytes();
    if (!volume || !reader.lineEnd())
        return false;
    record.volume = volume->toByteArray();
    const auto ownNames = reader.numberField("names", RecordReader::Unknown::Refused);
    if (!ownNames || **ownNames == 0 || !reader.fieldName("comparison"))
        return false;
    record.ownNames = **ownNames;
    // The two words share no prefix, so at most one matches; where none does, `comparison` stays
    // empty and the read fails.
    for (const NameComparison comparison : {NameComparison::Exact, NameComparison::IgnoresCase}) {
        if (reader.literal(comparisonWord(comparison)))
            record.comparison = comparison;
    }
    return record.comparison && reader.lineEnd();
}

} // namespace

// Checks in this order: a folder, an unknown or other type, a type other than the one recorded
// (where one was), then an inode other than the one recorded. An inode of 0 on the line is not
// compared.
std::optional<FailureKind> whyNotLineFile(EntryType type, quint64 inode, const JournalLine& line) {
    if (type == EntryType::Folder)
        return FailureKind::NameNowFolder;
    if (type == EntryType::Unknown || type == EntryType::Other)
        return FailureKind::NameNowOtherFile;
    if (line.type != EntryType::Unknown && type != line.type)
        return type == EntryType::Link ? FailureKind::NameNowLink : FailureKind::NameNowOtherFile;
    if (line.inode != 0 && inode != line.inode)
        return FailureKind::NameNowOtherFile;
    return std::nullopt;
}

std::optional<FailureKind> whyNotLineFile(const std::optional<BirthTime>& birth,
                                          const JournalLine& line) {
    if (line.birth && birth && *birth != *line.birth)
        return FailureKind::NameNowFileMadeAgain;
    return std::nullopt;
}

// Negative seconds are dropped, matching what appendBirth() writes as unknown.
std::optional<BirthTime> keptBirth(const std::optional<BirthTime>& birth) {
    if (birth && birth->seconds >= 0)
        return birth;
    return std::nullopt;
}

// Whole seconds in UTC, so a time survives its ISO text, which keeps no fractions, unchanged.
QDateTime recordTime() {
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
}

QByteArray encodeRecord(const BatchRecord& record) {
    // The size hint: the path, the two names of each line and 64 bytes for its numbers and
    // separators.
    qsizetype size = record.folderPath.size();
    for (const JournalLine& line : record.lines)
        size += line.oldName.size() + line.newName.size() + 64;
    // Always written in the newest form; the field order must match decodeBatchRecord().
    RecordWriter writer("batch", BatchVersion, size);
    writer.field("time", recordedTimeText(record.time));
    writer.appendRaw("folder ");
    writer.appendBytes(record.folderPath);
    writer.appendRaw("\n");
    writer.numberField("device", record.device);
    writer.numberField("inode", record.inode);
    writer.appendRaw("born ");
    writer.appendBirth(record.folderBirth);
    writer.appendRaw("\nvolume ");
    writer.appendBytes(record.volume);
    writer.appendRaw("\n");
    writer.numberField("names", record.ownNames);
    // A comparison not known is written as exact.
    writer.field("comparison", comparisonWord(record.comparison.value_or(NameComparison::Exact)));
    writer.numberField("lines", record.lines.size());
    // Each line reads "<len>:<old> <len>:<new> <type> <inode> <birth>".
    for (const JournalLine& line : record.lines) {
        writer.appendBytes(line.oldName);
        writer.appendRaw(" ");
        writer.appendBytes(line.newName);
        writer.appendRaw(" ");
        writer.appendRaw(typeWord(line.type));
        writer.appendRaw(" ");
        writer.appendNumber(line.inode);
        writer.appendRaw(" ");
        writer.appendBirth(line.birth);
        writer.appendRaw("\n");
    }
    return std::move(writer).finish();
}

QByteArray encodeRecord(const BatchEndRecord& record) {
    RecordWriter writer("end", EndVersion);
    writer.field("time", recordedTimeText(record.time));
    writer.numberField("renamed",
                       record.renamed ? std::optional<qulonglong>(*record.renamed) : std::nullopt);
    writer.yesNo("cut-short", record.cutShort);
    if (record.stoppedAt > 0) {
        writer.appendRaw("stopped-at ");
        writer.appendRaw(QByteArray::number(record.stoppedAt));
        writer.appendRaw(" ");
        writer.appendBytes(record.reason.toUtf8());
        writer.appendRaw("\n");
    } else {
        writer.field("stopped-at", "none");
    }
    return std::move(writer).finish();
}

QByteArray encodeRecord(const UndoRecord& record) {
    RecordWriter writer("undo", UndoVersion);
    writer.field("time", recordedTimeText(record.time));
    writer.numberField("remaining", record.remaining ? std::optional<qulonglong>(*record.remaining)
                                                     : std::nullopt);
    writer.yesNo("running", record.running);
    return std::move(writer).finish();
}

Result<BatchRecord> decodeBatchRecord(QByteArrayView bytes) {
    TRY(body, recordBody(bytes, "batch", BatchVersion, OldestBatchVersion));
    // Lines of the second form carry no birth; their births stay empty.
    const bool withBirths = body.value().version >= 3;
    const Failure damaged = fault(FailureKind::JournalDamaged);
    RecordReader reader(body.value().fields);
    BatchRecord record;
    const std::optional<QDateTime> time = reader.timeField();
    if (!time || !reader.fieldName("folder"))
        return damaged;
    record.time = *time;
    const std::optional<QByteArrayView> folder = reader.bytes();
    // The folder must be an absolute path without a NUL byte.
    if (!folder || !folder->startsWith('/') || folder->contains('\0') || !reader.lineEnd())
        return damaged;
    record.folderPath = folder->toByteArray();
    const auto device = reader.numberField("device", RecordReader::Unknown::Refused);
    const auto inode = reader.numberField("inode", RecordReader::Unknown::Refused);
    // The identity fields follow the inode, where the second form places them.
    if (!device || !inode || !readFolderIdentity(reader, record))
        return damaged;
    const auto lines = reader.numberField("lines", RecordReader::Unknown::Refused);
    if (!lines)
        return damaged;
    record.device = **device;
    record.inode = **inode;
    // Without its numbers, only its volume tells the folder.
    if (record.inode == 0 && record.volume.isEmpty())
        return damaged;
    // Each line takes at least 8 bytes, so a count beyond that is damage, not a reason to
    // reserve memory.
    if (**lines > static_cast<qulonglong>(body.value().fields.size() / 8))
        return damaged;
    const auto count = static_cast<size_t>(**lines);
    record.lines.reserve(count);
    // No two lines may rename the same file.
    QSet<QByteArrayView> oldNames;
    oldNames.reserve(static_cast<qsizetype>(count));
    for (size_t i = 0; i < count; ++i) {
        const std::optional<QByteArrayView> oldName = reader.bytes();
        if (!oldName || !reader.literal(" "))
            return damaged;
        const std::optional<QByteArrayView> newName = reader.bytes();
        if (!newName || !isAllowedName(*oldName) || !isAllowedName(*newName))
            return damaged;
        // Each missing part makes the next one empty too, so `known` is set whenever `lineInode`
        // is.
        const std::optional<QByteArrayView> type =
            reader.literal(" ") ? reader.word() : std::nullopt;
        const std::optional<EntryType> known = type ? typeFromWord(*type) : std::nullopt;
        const std::optional<qulonglong> lineInode =
            known && reader.literal(" ") ? reader.decimal() : std::nullopt;
        if (!lineInode)
            return damaged;
        JournalLine line{oldName->toByteArray(), newName->toByteArray(), *known, *lineInode, {}};
        if (withBirths) {
            const std::optional<std::optional<BirthTime>> born =
                reader.literal(" ") ? reader.birth() : std::nullopt;
            if (!born)
                return damaged;
            line.birth = *born;
        }
        if (!reader.lineEnd())
            return damaged;
        // A name already in the set leaves its size unchanged: two lines renaming "a" make the
        // record damaged.
        const qsizetype distinct = oldNames.size();
        oldNames.insert(*oldName);
        if (oldNames.size() == distinct)
            return damaged;
        record.lines.push_back(std::move(line));
    }
    // Bytes left after the last line are damage.
    if (!reader.atEnd())
        return damaged;
    return record;
}

Result<BatchEndRecord> decodeBatchEndRecord(QByteArrayView bytes) {
    TRY(body, recordBody(bytes, "end", EndVersion));
    const Failure damaged = fault(FailureKind::JournalDamaged);
    RecordReader reader(body.value().fields);
    BatchEndRecord record;
    const std::optional<QDateTime> time = reader.timeField();
    // Field order: time, renamed, cut-short, stopped-at. An unknown count leaves `renamed` empty.
    const auto renamed = reader.numberField("renamed", RecordReader::Unknown::Allowed);
    const std::optional<bool> cutShort = reader.yesNoField("cut-short");
    if (!time || !renamed || !cutShort || !reader.fieldName("stopped-at"))
        return damaged;
    record.time = *time;
    if (*renamed) {
        record.renamed = toCount(**renamed);
        if (!record.renamed)
            return damaged;
    }
    record.cutShort = *cutShort;
    // Either "none" or "<line> <len>:<reason>", with the reason in UTF-8 and the line above 0.
    if (!reader.literal("none")) {
        const std::optional<qulonglong> line = reader.decimal();
        const bool spaced = line && reader.literal(" ");
        const std::optional<QByteArrayView> reason = spaced ? reader.bytes() : std::nullopt;
        const std::optional<qsizetype> stoppedAt = line ? toCount(*line) : std::nullopt;
        if (!reason || !stoppedAt || *stoppedAt == 0)
            return damaged;
        record.stoppedAt = *stoppedAt;
        record.reason = QString::fromUtf8(*reason);
    }
    if (!reader.lineEnd() || !reader.atEnd())
        return damaged;
    return record;
}

// Field order: time, remaining, running. yesNoField() reads the last newline, so the record must
// end there.
Result<UndoRecord> decodeUndoRecord(QByteArrayView bytes) {
    TRY(body, recordBody(bytes, "undo", UndoVersion));
    RecordReader reader(body.value().fields);
    UndoRecord record;
    const std::optional<QDateTime> time = reader.timeField();
    const auto remaining = reader.numberField("remaining", RecordReader::Unknown::Allowed);
    const std::optional<bool> running = reader.yesNoField("running");
    const Failure damaged = fault(FailureKind::JournalDamaged);
    if (!time || !remaining || !running || !reader.atEnd())
        return damaged;
    record.time = *time;
    // An unknown count leaves `remaining` empty.
    if (*remaining) {
        record.remaining = toCount(**remaining);
        if (!record.remaining)
            return damaged;
    }
    record.running = *running;
    return record;
}
