// Stands in for another user's code in a ZUVOK.vst3 bundle: loading it leaves a mark, so a test
// can tell whether a program ran it.

#include <cstdio>
#include <cstdlib>

__attribute__ ((constructor)) static void leaveMark()
{
    if (const char* path = std::getenv ("ZUVOK_PLANTED_MARK"))
        if (FILE* f = std::fopen (path, "w"))
        {
            std::fputs ("loaded\n", f);
            std::fclose (f);
        }
}
