#include "tables/core/LargeBlocks.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {

// Below this the ordinary heap serves (and often has the pages already).
constexpr std::size_t LargeFrom = std::size_t(4) << 20;

}   // namespace

void* allocateLargeBlock(std::size_t bytes)
{
#ifdef __linux__
    if (bytes >= LargeFrom) {
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        madvise(block, bytes, MADV_HUGEPAGE);   // a hint: refused where huge pages are off
#endif
        return block;
    }
#endif
    return ::operator new(bytes);
}

void freeLargeBlock(void* block, std::size_t bytes) noexcept
{
    if (!block)
        return;
#ifdef __linux__
    if (bytes >= LargeFrom) {
        munmap(block, bytes);
        return;
    }
#endif
    ::operator delete(block);
}
