#include "app/ShortRunHeap.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;

char* nextHugePage(char* address) {
    const std::uintptr_t misalignment = reinterpret_cast<std::uintptr_t>(address) % HugePage;
    return address + (misalignment == 0 ? 0 : HugePage - misalignment);
}

} // namespace

void tuneHeapForShortRun() {
    // What the run frees is kept for its next allocations rather than given back to the system,
    // and large blocks come from the same heap as the rest, so that they too are reused.
    constexpr int LargestHeapBlock = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, LargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, 2 * LargestHeapBlock);
    // Small blocks freed go back to the heap at once, not to fast lists that the next large block
    // would first have to merge, thousands of them after a listing.
    mallopt(M_MXFAST, 0);
    // Every page the heap takes afresh costs a fault, some ten microseconds in a virtual machine:
    // a dry run of 10,000 files took 800 of them. So the heap grows once, by more than a run of
    // that size needs, and asks for that stretch in huge pages, where the system gives them to a
    // program that asks; the memory is still taken only as it is touched.
    mallopt(M_TOP_PAD, static_cast<int>(16 * HugePage));
    constexpr size_t GrowingBlock = HugePage / 2;
    constexpr size_t HeapBookkeeping = 64;
    char* const before = static_cast<char*>(sbrk(0));
    char* const block = static_cast<char*>(std::malloc(GrowingBlock));
    char* const top = static_cast<char*>(sbrk(0));
    // The heap has just written its bookkeeping after the block, and a 2 MB stretch touched before
    // it is asked for in huge pages stays in small ones: they begin at the boundary above that.
    char* const start = nextHugePage(block + GrowingBlock + HeapBookkeeping);
    // Only where the heap grew for the block, up to the program break: an allocator of another
    // kind (a sanitizer's) leaves the break alone.
    const bool grew = top > before && block != nullptr && block < top && top > start;
    if (grew)
        static_cast<void>(madvise(start, static_cast<size_t>(top - start), MADV_HUGEPAGE));
    // Measured before the free: a freed pointer's value may no longer be used.
    const size_t belowStart = grew ? static_cast<size_t>(start - block) : 0;
    std::free(block);
    // Below the first huge page the heap would hand out small pages, a fault for each: a block
    // that fills that stretch, held for the whole run and never touched, has the run's memory come
    // from above it.
    if (grew) {
        static void* const belowHugePages = std::malloc(belowStart);
        static_cast<void>(belowHugePages);
    }
}
