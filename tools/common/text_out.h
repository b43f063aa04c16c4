// What the programs print, in UTF-8: on Windows written by the programs' output rule
// (win32_text.h: a console gets UTF-16, a file or a pipe UTF-8), elsewhere as it is. For the code
// that builds for both, as the list checker and the store's builder do.
#pragma once

#include <stdio.h>

#include <string>

// False when the stream did not take it all.
bool WriteUtf8(FILE *stream, const std::string &text);

// mingw's stdio is C99's (%llu, %zu), which GCC checks as gnu_printf.
#ifdef __MINGW_PRINTF_FORMAT
#define LEXSIEVE_PRINTF_FORMAT __MINGW_PRINTF_FORMAT
#else
#define LEXSIEVE_PRINTF_FORMAT printf
#endif

// printf's formatting, then WriteUtf8; the format and its %s arguments in UTF-8.
bool PrintUtf8(FILE *stream, const char *format, ...)
    __attribute__((format(LEXSIEVE_PRINTF_FORMAT, 2, 3)));
