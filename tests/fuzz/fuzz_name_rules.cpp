// libFuzzer target for the name rules and the plan. The input is read as: one byte of mode, one
// byte that, at 0xFF, repeats the names past the plan's cap, then UTF-16 code units split at
// U+FFFF into the find string, the replace string and the names of a directory.

#include "NameRules.h"
#include "RenamePlan.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void require(bool holds, const char* property) {
    if (!holds) {
        static_cast<void>(std::fprintf(stderr, "property broken: %s\n", property));
        std::abort();
    }
}

bool hasUnpairedSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}

void checkRules(const QString& name, const QString& find, const QString& replace) {
    const QString first = MakeNewName(name, find, replace, MatchMode::FirstOccurrence);
    const QString all = MakeNewName(name, find, replace, MatchMode::AllOccurrences);
    if (find.isEmpty())
        require(first == replace + name && all == replace + name, "empty find prefixes");
    if (!find.isEmpty() && !name.contains(find))
        require(first == name && all == name, "absent find leaves the name");
    if (!find.isEmpty() && name.count(find) <= 1)
        require(first == all, "modes agree on at most one occurrence");
    const bool changes = nameWouldChange(name, find, replace);
    require(changes == (first != name) && changes == (all != name), "change predicted exactly");
    if (!hasUnpairedSurrogate(name) && !hasUnpairedSurrogate(find) &&
        !hasUnpairedSurrogate(replace)) {
        require(MakeNewName(QByteArrayView(name.toUtf8()), find.toUtf8(), replace.toUtf8(),
                            MatchMode::AllOccurrences) == all.toUtf8(),
                "rules on bytes agree with rules on text");
    }
}

void checkPlan(const std::vector<ListedName>& files, const QString& find, const QString& replace,
               MatchMode mode) {
    RenamePlan plan;
    plan.RebuildPlan(QStringLiteral("/fuzz"), files, find, replace, mode);
    require(plan.entryCount() <= RenamePlan::MaxEntries, "at most 5000 entries");
    require(plan.ChangeCount() == plan.entryCount() + 1, "ChangeCount counts the next slot");
    qsizetype slot = 1;
    qsizetype changing = 0;
    for (const ListedName& file : files) {
        const QString newName = MakeNewName(file.name, find, replace, mode);
        if (newName == file.name)
            continue;
        ++changing;
        if (slot <= plan.entryCount()) {
            require(plan.entry(slot).oldName == file.name, "entries follow the list");
            require(plan.entry(slot).newName == newName, "entries hold the new name");
            ++slot;
        }
    }
    require(slot == plan.entryCount() + 1, "every entry is a changing name");
    require(plan.entryCount() + plan.furtherChanges() == changing, "the rest is counted");
    require(plan.entryCount() == std::min(changing, RenamePlan::MaxEntries), "the cap is filled");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const MatchMode mode = (data[0] & 1) ? MatchMode::AllOccurrences : MatchMode::FirstOccurrence;
    const int copies = data[1] == 0xFF ? RenamePlan::MaxEntries + 1 : 1;
    std::vector<QString> texts(1);
    for (size_t i = 2; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0xFFFF)
            texts.emplace_back();
        else
            texts.back().append(QChar(unit));
    }
    if (texts.size() < 2)
        texts.emplace_back();
    const QString& find = texts[0];
    const QString& replace = texts[1];
    std::vector<ListedName> files;
    for (size_t i = 2; i < texts.size(); ++i)
        checkRules(texts[i], find, replace);
    if (texts.size() > 2 &&
        (texts.size() - 2) * static_cast<size_t>(copies) <= 4 * RenamePlan::MaxEntries) {
        for (int copy = 0; copy < copies; ++copy) {
            for (size_t i = 2; i < texts.size(); ++i)
                files.push_back(ListedName{texts[i], {}});
        }
    }
    checkPlan(files, find, replace, mode);
    return 0;
}
