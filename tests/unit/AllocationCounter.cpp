// Replacement global operator new and delete for the unit-test binary: plain malloc and free, with
// a per-thread count that is switched on only inside an AllocationCounter's lifetime.

#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local long allocationCount = 0;
thread_local long releaseCount = 0;

void* allocate (std::size_t size, std::size_t alignment, bool mayThrow)
{
    if (counting)
        ++allocationCount;

    if (size == 0)
        size = 1;

    void* p = nullptr;
    if (alignment <= alignof (std::max_align_t))
        p = std::malloc (size);
    else if (posix_memalign (&p, alignment, size) != 0)
        p = nullptr;

    if (p == nullptr && mayThrow)
        throw std::bad_alloc();
    return p;
}

void release (void* p) noexcept
{
    if (p == nullptr)
        return;
    if (counting)
        ++releaseCount;
    std::free (p);
}
} // namespace

namespace zuvoktest
{
AllocationCounter::AllocationCounter()
{
    allocationCount = 0;
    releaseCount = 0;
    counting = true;
}

AllocationCounter::~AllocationCounter() { counting = false; }

long AllocationCounter::allocations() const { return allocationCount; }
long AllocationCounter::releases() const { return releaseCount; }
} // namespace zuvoktest

constexpr auto defaultAlignment = alignof (std::max_align_t);

void* operator new (std::size_t n) { return allocate (n, defaultAlignment, true); }
void* operator new[] (std::size_t n) { return allocate (n, defaultAlignment, true); }
void* operator new (std::size_t n, const std::nothrow_t&) noexcept { return allocate (n, defaultAlignment, false); }
void* operator new[] (std::size_t n, const std::nothrow_t&) noexcept { return allocate (n, defaultAlignment, false); }
void* operator new (std::size_t n, std::align_val_t a) { return allocate (n, (std::size_t) a, true); }
void* operator new[] (std::size_t n, std::align_val_t a) { return allocate (n, (std::size_t) a, true); }
void* operator new (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (n, (std::size_t) a, false); }
void* operator new[] (std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept { return allocate (n, (std::size_t) a, false); }

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
