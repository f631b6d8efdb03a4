#pragma once

#include <QString>

// The lines the command line prints: answers on standard output, reasons on standard error after
// the program's name, as terminal programs give them. It remembers whether every line reached its
// stream, so that a full disk or a closed pipe is not answered with success.
class TerminalOutput {
public:
    // A line of the answer, on standard output.
    void line(const QString& text);
    // A sentence of the program's messages as an error line: "tolvane: " and the sentence, its
    // first letter small.
    void error(const QString& sentence);

    bool allWritten() const { return m_allWritten; }

private:
    void write(bool toError, const QString& text);

    bool m_allWritten = true;
};
