// Code page 1252, the ANSI code page of Western systems, as the word list is compared in it.
#pragma once

#include <stdint.h>

// The byte that stands for code_point in code page 1252, or -1 when it has no exact form there.
// No best fit: a character that the system would only approximate counts as having no form.
int CodePage1252Byte(uint32_t code_point);

// The character that byte stands for in code page 1252, as the system converts it (the five
// undefined bytes give the control characters of the same value).
uint16_t CodePage1252Character(unsigned char byte);
