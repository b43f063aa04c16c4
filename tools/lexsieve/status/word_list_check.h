// The word list in the system directory: usable as the module opens it, and what the lint core
// makes of it (lines, bytes, line ends, warnings), with its SHA-256, so that the lists of all
// controllers can be compared.
#pragma once

#include <string>

#include "tools/common/mapped_list.h"
#include "tools/lexsieve/status/status_report.h"

// The "word_list" check of the list at path. *usable tells whether the self-check may run.
Check WordListCheck(const std::wstring &path, bool *usable);

// What the module does with a list that it opens and maps as list was (not kMapped): "it cannot
// map it (error 8: ...), and accepts every password and writes event 4 (...)".
std::string ModuleOutcome(const MappedList &list);
