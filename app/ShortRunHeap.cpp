#include "app/ShortRunHeap.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::uintptr_t HugePage = std::uintptr_t{2} << 20;

} // namespace

void tuneHeapForShortRun() {
    // What the run frees is kept for its next allocations rather than given back to the system,
    // and large blocks come from the same heap as the rest, so that they too are reused.
    constexpr int LargestHeapBlock = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, LargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, 2 * LargestHeapBlock);
    // Every page the heap takes afresh costs a fault, some ten microseconds in a virtual machine:
    // a dry run of 10,000 files took 800 of them. So the heap grows once, by more than a run of
    // that size needs, and asks for that stretch in huge pages, where the system gives them to a
    // program that asks; the memory is still taken only as it is touched.
    mallopt(M_TOP_PAD, static_cast<int>(16 * HugePage));
    char* const before = static_cast<char*>(sbrk(0));
    void* first = std::malloc(HugePage / 2);
    char* const top = static_cast<char*>(sbrk(0));
    const std::uintptr_t misalignment = reinterpret_cast<std::uintptr_t>(before) % HugePage;
    char* const start = before + (misalignment == 0 ? 0 : HugePage - misalignment);
    // Only where the heap grew for the block, up to the program break: an allocator of another
    // kind (a sanitizer's) leaves the break alone.
    if (top > before && static_cast<char*>(first) < top && top > start)
        static_cast<void>(madvise(start, static_cast<size_t>(top - start), MADV_HUGEPAGE));
    std::free(first);
}
