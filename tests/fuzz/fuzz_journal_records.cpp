// libFuzzer target for the undo journal's records as read from disk. The first byte picks the
// record (batch, end, undo) and whether the rest is taken as the whole file or as its fields,
// which are then framed with the record's first lines and a checksum that matches, so that the
// fields themselves are fuzzed past the checksum.

#include "engine/undo/JournalRecords.h"

#include <QByteArray>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <zlib.h>

namespace {

void require(bool holds, const char* property) {
    if (!holds) {
        static_cast<void>(std::fprintf(stderr, "property broken: %s\n", property));
        std::abort();
    }
}

// Framed in the newest form of its kind: the batch record's third, the others' first.
QByteArray framed(QByteArrayView kind, QByteArrayView fields) {
    const QByteArray version = kind == "batch" ? "3" : "1";
    QByteArray bytes = "Tolvane undo journal " + version + "\nrecord " + kind.toByteArray() + '\n';
    bytes += fields;
    const uLong crc = ::crc32(::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                              static_cast<uInt>(bytes.size()));
    return bytes + "checksum " +
           QByteArray::number(static_cast<qulonglong>(crc), 16).rightJustified(8, '0') + '\n';
}

// A record read back is written again exactly as it was read.
template <typename Record, typename Decode> void check(QByteArrayView bytes, Decode decode) {
    const Result<Record> read = decode(bytes);
    if (!read.ok())
        return;
    const Result<Record> again = decode(encodeRecord(read.value()));
    require(again.ok() && again.value() == read.value(), "a record read is written the same");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArrayView rest(reinterpret_cast<const char*>(data) + 1,
                              static_cast<qsizetype>(size - 1));
    const bool frame = (data[0] & 0x80) != 0;
    const int kind = data[0] % 3;
    const std::array<QByteArrayView, 3> kinds{"batch", "end", "undo"};
    const QByteArray input =
        frame ? framed(kinds[static_cast<size_t>(kind)], rest) : rest.toByteArray();
    if (kind == 0)
        check<BatchRecord>(input, decodeBatchRecord);
    else if (kind == 1)
        check<BatchEndRecord>(input, decodeBatchEndRecord);
    else
        check<UndoRecord>(input, decodeUndoRecord);
    return 0;
}
