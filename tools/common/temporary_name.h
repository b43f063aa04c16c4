// The one scheme of names for the files the programs make beside another: "allwords.PID-N.new"
// beside "allwords" for a new file that is renamed over it once whole (tools/common/
// replacing_file.h), "allhashes.PID-N.sort" for build-hashes' scratch files; PID the process
// that made it, N counting the names already taken. The name tells whose a file is, so that the
// copies that killed runs left are found (tools/common/left_copies.h) and named (status).
#pragma once

#include <string>

extern const char kNewFileSuffix[];      // ".new"
extern const char kScratchFileSuffix[];  // ".sort"

// The name beside path for process's attempt.
std::string TemporaryName(const std::string &path, unsigned long process, unsigned attempt,
                          const char *suffix = kNewFileSuffix);
// The same name read back: whether name (without its folder) is one that TemporaryName gives
// beside the file named replaced (also without its folder), PID and N in decimal digits, letter
// case ignored as Windows ignores it. *process gets PID, or 0 where it does not fit 32 bits.
bool ReadTemporaryName(const std::string &name, const std::string &replaced,
                       unsigned long *process, const char *suffix = kNewFileSuffix);

// This process's id, as the names hold it.
unsigned long CurrentProcessId();
