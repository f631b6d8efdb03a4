#include "NameRules.h"

namespace {

template <typename Text, typename View>
Text applyNameRules(View name, View find, View replace, MatchMode mode) {
    Text result;
    if (find.isEmpty()) {
        result.reserve(replace.size() + name.size());
        result.append(replace);
        result.append(name);
        return result;
    }
    qsizetype match = name.indexOf(find);
    if (match < 0) {
        result.append(name);
        return result;
    }
    result.reserve(name.size() + replace.size());
    qsizetype copied = 0;
    do {
        result.append(name.sliced(copied, match - copied));
        result.append(replace);
        copied = match + find.size();
        if (mode == MatchMode::FirstOccurrence)
            break;
        match = name.indexOf(find, copied);
    } while (match >= 0);
    result.append(name.sliced(copied));
    return result;
}

} // namespace

QString MakeNewName(QStringView name, QStringView find, QStringView replace, MatchMode mode) {
    return applyNameRules<QString>(name, find, replace, mode);
}

QByteArray MakeNewName(QByteArrayView name, QByteArrayView find, QByteArrayView replace,
                       MatchMode mode) {
    return applyNameRules<QByteArray>(name, find, replace, mode);
}

bool nameWouldChange(QStringView name, QStringView find, QStringView replace) {
    if (find.isEmpty())
        return !replace.isEmpty();
    return find != replace && name.contains(find);
}
