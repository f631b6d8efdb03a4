#include "engine/RenameRule.h"

RenameRule::RenameRule(const QString& find, const QString& replace, MatchMode mode)
    : m_find(find)
    , m_replace(replace)
    , m_mode(mode)
    , m_findNative(find.toUtf8())
    , m_replaceNative(replace.toUtf8()) {
    if (!find.isEmpty())
        m_literal.emplace(find);
}

bool RenameRule::changes(QStringView name) const {
    if (!m_literal)
        return !m_replace.isEmpty();
    return nameWouldChange(name, *m_literal, m_replace);
}

QString RenameRule::newName(QStringView name) const {
    if (!m_literal)
        return MakeNewName(name, QStringView(), m_replace, m_mode);
    return MakeNewName(name, *m_literal, m_replace, m_mode);
}

QByteArray RenameRule::newNative(QByteArrayView native) const {
    return MakeNewName(native, m_findNative, m_replaceNative, m_mode);
}
