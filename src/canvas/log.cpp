/*
 * Accepts log calls and ignores their arguments, producing no output.
 */
#include "log.h"

void log(const char* format, ...)
{
    (void)format;
}
