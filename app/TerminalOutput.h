#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// How a command prints its lines: for a person, or as JSON lines for a script.
enum class OutputFormat { Lines, JsonLines };

// The lines the command line prints: answers on standard output, reasons on standard error after
// the program's name, as terminal programs give them. It remembers whether every line reached its
// stream, so that a full disk or a closed pipe is not answered with success.
class TerminalOutput {
public:
    // A line of the answer, on standard output; many lines at once where `text` holds them.
    void line(const QString& text);
    // Text for standard output as it is, line breaks included.
    void text(const QString& text);
    // Bytes for standard output as they are, such as JSON lines.
    void bytes(const QByteArray& data);
    // A sentence of the program's messages as an error line: "tolvane: " and the sentence, its
    // first letter small.
    void error(const QString& sentence);
    // Text on standard error as it is, with no line break added: a question or a progress line.
    void terminalText(const QString& text);

    // Where standard output is a pipe or a socket, waits until its reader has taken every byte
    // written to it, or has closed it (then the answer is lost), or `stopped` says to give up;
    // returns whether everything written so far was written and read. A plan on a pipe counts
    // as shown only once it was read: a pipe's buffer takes a plan of some thousand lines whole,
    // and whether `head` has closed it by then is a matter of chance.
    bool waitUntilRead(const std::function<bool()>& stopped);

    // Where the answer was lost and that was not told yet, tells `sentence` as an error line, so
    // that a lost standard output is never left without a word.
    void tellIfLost(const QString& sentence);

    // Marks the answer as lost, as for a standard output that was closed before the start.
    void markLost() { m_allWritten = false; }
    bool allWritten() const { return m_allWritten; }

private:
    enum class Stream { Output, Error };
    void write(Stream to, const QByteArray& data);

    bool m_allWritten = true;
    bool m_lossTold = false;
};
