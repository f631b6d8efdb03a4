#include "app/TerminalConversation.h"

#include "app/BatchProgress.h"
#include "app/StopOnSignals.h"
#include "engine/BatchControl.h"

void TerminalConversation::finished(const QString& done, const QString& stop) {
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
