#include "app/TerminalConversation.h"

#include "app/BatchProgress.h"
#include "app/JsonLines.h"
#include "app/StopOnSignals.h"
#include "engine/BatchControl.h"
#include "messages/UndoMessages.h"

void TerminalConversation::tell(const QString& text) {
    if (m_json)
        m_output.error(text);
    else
        m_output.line(text);
}

void TerminalConversation::finished(const QString& done, const QString& stop) {
    // The JSON lines' end says what was done.
    if (!m_json)
        m_output.line(done);
    if (!stop.isEmpty())
        m_output.error(stop);
}

void TerminalConversation::withProgress(ProgressKind kind, qsizetype total,
                                        std::function<QString(qsizetype line)> /*nameOfLine*/,
                                        const BatchWork& work) {
    BatchControl control;
    const StopOnSignals stopOnSignals(control);
    const BatchProgress progress(control,
                                 kind == ProgressKind::Renaming ? BatchProgress::renaming(total)
                                                                : BatchProgress::givingBack(total),
                                 m_output);
    work(m_session, control);
}

void TerminalConversation::undoLines(const UndoOffer& offer, const UndoLines& lines,
                                     bool foreseen) {
    if (m_json) {
        m_output.bytes(undoJsonLines(offer, lines, foreseen));
    } else if (foreseen) {
        // A few writes of a few dozen kilobytes each, as a rename's plan goes out.
        constexpr qsizetype PartSize = qsizetype{32} * 1024;
        QString part;
        for (qsizetype index = 0; index < static_cast<qsizetype>(lines.steps.size()); ++index) {
            part += undoForecastLineText(lines, index) + u'\n';
            if (part.size() >= PartSize) {
                m_output.text(part);
                part.resize(0);
            }
        }
        m_output.text(part);
    }
    if (foreseen)
        m_output.terminalText(undoDryRunSummaryText(offer, lines) + u'\n');
}
