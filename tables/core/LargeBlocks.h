#pragma once

#include <cstddef>
#include <new>

// Memory for the big temporary arrays of a pass over a million rows (hash tables, sort items,
// value lists). Blocks of several megabytes are asked of the system as huge pages where it
// offers them: a fresh block of small pages costs one fault per 4 KB, which on some machines is
// most of the time such a pass takes.
void* allocateLargeBlock(std::size_t bytes);
void freeLargeBlock(void* block, std::size_t bytes) noexcept;

template <class T>
struct LargeBlockAllocator
{
    using value_type = T;
    LargeBlockAllocator() noexcept = default;
    template <class U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n) { return static_cast<T*>(allocateLargeBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { freeLargeBlock(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept
    {
        return true;
    }
};
