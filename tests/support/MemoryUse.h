#pragma once

// How much memory the test process holds, for bounds on what an instance takes.

#include <cstdio>
#include <unistd.h>

namespace zuvoktest
{
// What one instance may take whatever block length a host announces: far below the gigabytes that
// storage sized by a huge announcement took, with room for a sanitizer's own bookkeeping.
constexpr long instanceBytesBound = 256L << 20;

// The process's resident set, in bytes.
inline long residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return resident * sysconf (_SC_PAGESIZE);
}
} // namespace zuvoktest
