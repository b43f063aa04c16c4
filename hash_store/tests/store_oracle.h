// A plain reading of a store file for the tests: every field of the header, the index and the
// entries checked against what the documented format says they must be for a given set of
// hashes. It spells the format out on purpose, from the format's page, and takes nothing from the
// store's reader or builder: an oracle independent of the code under test.
#pragma once

#include <set>
#include <string>

#include "hash_store/hash_entry.h"

struct StoreFields {
  uint64_t inputs_time;
  uint32_t input_files;
  uint64_t hash_lines, word_lines, duplicates, malformed;
  uint64_t minimum_count, below_minimum;
};

// "" when bytes are the store of exactly these hashes (with the self-check hash beside them),
// enforcing, under a header checksum that holds, else what differs first. fields gets the
// header's input summary.
std::string CheckStoreBytes(const std::string &bytes, const std::set<HashEntry> &hashes,
                            StoreFields *fields);

std::string HexOf(const HashEntry &hash);

// count distinct random hashes in the corpus's published form ("HASH:COUNT" CR LF, upper case),
// about one in three written twice, in random order; hashes gets them.
std::string CorpusText(size_t count, unsigned seed, std::set<HashEntry> *hashes);
