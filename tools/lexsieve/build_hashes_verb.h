// lexsieve build-hashes OUT INPUT... [--words FILE]... [--min-count N]: the breached-password store from NT-hash
// text and plaintext word lists, in lexsieve.exe and in the native lexsieve.
#pragma once

#include <string>
#include <vector>

#include "tools/common/usage_status.h"
#include "hash_store/hash_text.h"

// Exit statuses.
const int kBuilt = 0;
const int kNotBuilt = 1;        // an input could not be read, or OUT not written: OUT as it was
const int kBuildUsageError = kUsageError;  // nothing done

// For the programs' help.
extern const char kBuildHashesUsage[];
extern const char kBuildHashesSummary[];
// What lexsieve build-hashes --help says beside the usage and the summary.
extern const char kBuildHashesHelp[];

// The memory the sort may hold unless LEXSIEVE_HASHES_MEMORY (bytes, for the tests) says less:
// with the buffers beside it the program stays under 1 GiB.
const size_t kDefaultSortMemory = size_t(768) << 20;

// Runs the verb; program names it in messages ("lexsieve build-hashes"), arguments follow the
// verb's name. A range folder holds range_files files: kRangeFiles in the programs, which always
// pass that, fewer only in the tests that run the verb in their own process.
int RunBuildHashes(const std::string &program, const std::vector<std::string> &arguments,
                   uint32_t range_files = kRangeFiles);

