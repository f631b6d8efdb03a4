#pragma once

#include "engine/NameRules.h"

#include <QByteArray>
#include <QString>
#include <optional>

// How the new names of a plan are made: the find text, prepared once for every name, the text put
// in its place and which occurrences are replaced. The plan holds one and asks it of each file.
class RenameRule {
public:
    // The rule that changes no name.
    RenameRule() = default;
    // The window's rule: the find text found as NameRules.h describes, case and all, or, where it
    // is empty, the replacement put in front of every name.
    RenameRule(const QString& find, const QString& replace, MatchMode mode);

    const QString& findText() const { return m_find; }
    const QString& replaceText() const { return m_replace; }
    MatchMode mode() const { return m_mode; }

    // Whether the rule gives `name` another name.
    bool changes(QStringView name) const;
    // The name the rule gives a file named `name`.
    QString newName(QStringView name) const;
    // The same on the bytes of a name that are not UTF-8: matched byte for byte.
    QByteArray newNative(QByteArrayView native) const;

private:
    QString m_find;
    QString m_replace;
    MatchMode m_mode = MatchMode::AllOccurrences;
    std::optional<LiteralFind> m_literal; // none for an empty find text
    QByteArray m_findNative;
    QByteArray m_replaceNative;
};
