#include "app/TerminalOutput.h"

#include <cstdio>

void TerminalOutput::line(const QString& text) {
    write(false, (text + u'\n').toLocal8Bit());
}

void TerminalOutput::text(const QString& text) {
    write(false, text.toLocal8Bit());
}

void TerminalOutput::bytes(const QByteArray& data) {
    write(false, data);
}

void TerminalOutput::error(const QString& sentence) {
    QString text = sentence;
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    write(true, (QStringLiteral("tolvane: ") + text + u'\n').toLocal8Bit());
}

void TerminalOutput::terminalText(const QString& text) {
    write(true, text.toLocal8Bit());
}

void TerminalOutput::write(bool toError, const QByteArray& data) {
    std::FILE* stream = toError ? stderr : stdout;
    const bool written = std::fwrite(data.constData(), 1, static_cast<size_t>(data.size()),
                                     stream) == static_cast<size_t>(data.size()) &&
                         std::fflush(stream) == 0;
    m_allWritten = m_allWritten && written;
}
