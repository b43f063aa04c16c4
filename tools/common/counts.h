// Counts for people, in every verb and message: thousands separators, and the noun that agrees
// with the count. JSON and the file:line locators keep plain numbers.
#pragma once

#include <stdint.h>

#include <string>

// 20000000 as "20,000,000".
std::string Grouped(uint64_t count);
// The count, grouped, with its noun: "1 line", "20,000,000 lines".
std::string Counted(uint64_t count, const char *one, const char *many);
