// The text of a failed setup step's warning: the message, then the Win32 error code in signed
// decimal in brackets, as in "Error installing notification entry (5)". Platform-free, so that it
// also builds and is tested natively.
#pragma once

#include <stdint.h>

// Writes the text into text[0, capacity), cut short where it would not fit, and always ends it
// with a zero byte (for a capacity of at least 1).
void ComposeSetupWarning(char *text, int capacity, const char *message, int32_t code);
