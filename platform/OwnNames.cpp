/*
 * Builds and recognizes the names the program gives its own temporary and probe files, each
 * carrying one token written as 16 lowercase hexadecimal digits. The constructor fixes that text
 * once. Each builder puts it between a fixed prefix and suffix, and each recognizer checks the
 * same layout back. removeAbandonedProbes uses the check that ignores the token to sweep the
 * probes of any run.
 */
#include "platform/OwnNames.h"

#include "platform/DirectoryEntries.h"
#include "platform/DirectoryHandle.h"
#include "platform/EntryNow.h"
#include "platform/SystemCalls.h"

#include <QRandomGenerator>
#include <algorithm>
#include <charconv>
#include <ctime>

namespace {

constexpr QByteArrayView TemporaryPrefix = "tolvane-";
constexpr QByteArrayView TemporarySuffix = ".tmp";
constexpr QByteArrayView ProbePrefix = ".tolvane-";
constexpr QByteArrayView ProbeSuffix = "-probe";
constexpr qsizetype TokenDigits = 16;
constexpr time_t ProbeAbandonedAfterSeconds = 60;

bool isHex(QByteArrayView text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

} // namespace

OwnNames::OwnNames(quint64 token)
    : m_token(token)
    , m_hex(QByteArray::number(token, 16).rightJustified(TokenDigits, '0')) {}

OwnNames OwnNames::fresh() {
    quint64 token = 0;
    // Draws again until the token is nonzero, as fresh promises.
    while (token == 0)
        token = QRandomGenerator::global()->generate64();
    return OwnNames(token);
}

QByteArray OwnNames::temporary(qsizetype line) const {
    return TemporaryPrefix.toByteArray() + m_hex + '-' + QByteArray::number(line) +
           TemporarySuffix.toByteArray();
}

QByteArray OwnNames::cycleStep(qsizetype line) const {
    return TemporaryPrefix.toByteArray() + m_hex + '-' + QByteArray::number(line) + "-cycle" +
           TemporarySuffix.toByteArray();
}

QByteArray OwnNames::probe(int which) const {
    return ProbePrefix.toByteArray() + m_hex + ProbeSuffix.toByteArray() +
           QByteArray::number(which);
}

std::optional<qsizetype> OwnNames::lineOfTemporary(QByteArrayView name) const {
    const qsizetype prefix = TemporaryPrefix.size() + TokenDigits + 1;
    // The name needs at least one character between the "-" after the token and ".tmp".
    if (name.size() <= prefix + TemporarySuffix.size() || !name.startsWith(TemporaryPrefix) ||
        name.sliced(TemporaryPrefix.size(), TokenDigits) != m_hex || name[prefix - 1] != '-' ||
        !name.endsWith(TemporarySuffix))
        return std::nullopt;
    const QByteArrayView digits =
        name.sliced(prefix, name.size() - prefix - TemporarySuffix.size());
    qsizetype line = 0;
    const auto [end, error] = std::from_chars(digits.begin(), digits.end(), line);
    // Only canonical decimal lines from 1 upward count, so each line has exactly one name. "03"
    // and "0" are refused, and a cycle step's "3-cycle" fails because the parse stops at "-". A
    // number too large for qsizetype fails as well.
    if (error != std::errc() || end != digits.end() || line < 1 || digits[0] == '0')
        return std::nullopt;
    return line;
}

bool OwnNames::isCycleStep(QByteArrayView name) const {
    const QByteArray start = TemporaryPrefix.toByteArray() + m_hex + '-';
    return name.startsWith(start) && name.endsWith(QByteArrayView("-cycle.tmp"));
}

bool OwnNames::isProbe(QByteArrayView name) const {
    return name == probe(1) || name == probe(2);
}

bool OwnNames::isAnyProbe(QByteArrayView name) {
    // 9 + 16 + 6 + 1 = 32 bytes: the prefix, the token, "-probe" and one digit.
    const qsizetype size = ProbePrefix.size() + TokenDigits + ProbeSuffix.size() + 1;
    return name.size() == size && name.startsWith(ProbePrefix) &&
           isHex(name.sliced(ProbePrefix.size(), TokenDigits)) &&
           name.sliced(ProbePrefix.size() + TokenDigits, ProbeSuffix.size()) == ProbeSuffix &&
           (name.back() == '1' || name.back() == '2');
}

void removeAbandonedProbes(const DirectoryHandle& folder,
                           const std::vector<DirectoryEntry>& entries) {
    const time_t now = ::time(nullptr);
    for (const DirectoryEntry& entry : entries) {
        if (!OwnNames::isAnyProbe(entry.name))
            continue;
        const QByteArray name = entry.name.toByteArray();
        const std::optional<EntryNow> probe = entryNow(folder, name);
        // Skipped unless it is still an empty file of the user's, unchanged for at least 60
        // seconds; a modification time ahead of now gives a negative age, so that file is kept.
        if (!probe || !probe->isEmptyFileOfUser() ||
            now - probe->modifiedSeconds < ProbeAbandonedAfterSeconds)
            continue;
        // One that cannot be removed now is tried again before the next batch.
        static_cast<void>(systemCalls().unlinkat(folder.fd(), name.constData(), 0));
    }
}
