// Carries out one batch in a directory, slowly enough that another process can kill it in the
// middle: every file gets the prefix "new-". Usage: batch_child <directory>

#include "BatchRename.h"
#include "FileList.h"
#include "RenamePlan.h"
#include "SystemCalls.h"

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
    FileList files;
    if (!files.setPath(QString::fromLocal8Bit(argv[1])).ok())
        return 3;
    RenamePlan plan;
    plan.RebuildPlan(files, {}, QStringLiteral("new-"), MatchMode::AllOccurrences);
    systemCalls().renameat2 = slowRenameat2;
    const BatchReport report = executeBatch(plan);
    std::printf("%lld renamed\n", static_cast<long long>(report.renamed));
    return report.refusal ? 1 : 0;
}
