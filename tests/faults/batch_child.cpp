// Carries out one batch in a directory as OK does, journaled for undo, slowly enough that another
// process can kill it in the middle: every file gets the prefix "new-". The journal is the one of
// XDG_STATE_HOME. Usage: batch_child <directory>

#include "engine/RenameSession.h"
#include "platform/SystemCalls.h"

#include <QString>
#include <cstdio>
#include <unistd.h>

namespace {

int slowRenameat2(int oldFd, const char* oldName, int newFd, const char* newName,
                  unsigned int flags) {
    const int result = ::renameat2(oldFd, oldName, newFd, newName, flags);
    ::usleep(100);
    return result;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    RenameSession session;
    if (!session
             .listAndPlan(QString::fromLocal8Bit(argv[1]),
                          {{}, QStringLiteral("new-"), MatchMode::AllOccurrences})
             .ok())
        return 3;
    if (!session.recordBatch().ok())
        return 4;
    systemCalls().renameat2 = slowRenameat2;
    const BatchReport report = session.runBatch().report;
    std::printf("%lld renamed\n", static_cast<long long>(report.renamed));
    return report.refusal ? 1 : 0;
}
