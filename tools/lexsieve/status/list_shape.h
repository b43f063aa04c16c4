// What the module makes of the word list by its size alone. Platform-free.
#pragma once

#include <stdint.h>

#include <string>

// Why a module built for machine cannot use a list of file_size bytes, as a phrase that follows
// the list's path ("is 4294967296 bytes, ..."); "" when it can. The module takes only the low
// 32 bits of the size.
std::string ListSizeTrouble(uint64_t file_size, uint16_t machine);
