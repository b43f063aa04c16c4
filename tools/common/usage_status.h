// The exit status of a command line that cannot be used (an unknown verb or option, a missing or
// an extra argument), from every verb of lexsieve.exe and of the native lexsieve: nothing is
// done. It is sysexits' EX_USAGE, which no verdict of any verb uses, so that a script tells a
// mistyped command from an answer.
#pragma once

const int kUsageError = 64;

// The line each verb's help ends its exit statuses with.
#define LEXSIEVE_USAGE_STATUS_LINE "64 the command line cannot be used (nothing done)"
