#include "app/TerminalOutput.h"

#include <cstdio>

void TerminalOutput::line(const QString& text) {
    write(false, text);
}

void TerminalOutput::error(const QString& sentence) {
    QString text = sentence;
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    write(true, QStringLiteral("tolvane: ") + text);
}

void TerminalOutput::write(bool toError, const QString& text) {
    std::FILE* stream = toError ? stderr : stdout;
    const QByteArray bytes = (text + u'\n').toLocal8Bit();
    const bool written = std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()),
                                     stream) == static_cast<size_t>(bytes.size()) &&
                         std::fflush(stream) == 0;
    m_allWritten = m_allWritten && written;
}
