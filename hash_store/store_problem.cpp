/*
 * Puts into words why a store's header was not usable. StoreHeaderProblem picks the phrase by the
 * check's result and, for a damaged header, adds the first reason StoreHeaderDamage finds. That
 * function works the reason out again from the fields, so its tests go from the plainest damage to
 * what is left when all others pass.
 */
#include "hash_store/store_problem.h"

#include "tools/common/counts.h"

const char kStoreBuildAgain[] = "build it again with lexsieve build-hashes";

std::string StoreHeaderDamage(const unsigned char *fields, uint32_t fields_size,
                              uint64_t file_size) {
  // This comes first because the loads below reach byte 216. A file of 1,000 bytes holds all the
  // fields, yet is still short of its 4,096-byte header page.
  if (fields_size < kStoreHeaderFieldsSize || file_size < kStoreHeaderSize) {
    return "it is " + Counted(file_size, "byte", "bytes") + ", shorter than its header of " +
           Counted(kStoreHeaderSize, "byte", "bytes") + ", so it was cut short";
  }
  if (LoadStoreU32(fields + kFieldHeaderChecksum) != StoreHeaderChecksum(fields)) {
    return "its header's checksum does not match its fields (a field of the header was changed "
           "after the store was built)";
  }
  const uint32_t mode = LoadStoreU32(fields + kFieldMode);
  if (mode != kStoreModeEnforce && mode != kStoreModeAudit) {
    return "its mode is " + std::to_string(mode) + ", neither 0 (enforce) nor 1 (audit only)";
  }
  const uint64_t entries = LoadStoreU64(fields + kFieldEntryCount);
  const uint32_t bits = LoadStoreU32(fields + kFieldIndexBits);
  if (entries == 0) return "it holds no entry, not even its self-check password's hash";
  // Bounding both here keeps the shift and the product in StoreFileSize from overflowing 64 bits.
  if (entries > kStoreMaxEntries || bits > kStoreMaxIndexBits) {
    return "its header's entry count or index bits are beyond what a store holds";
  }
  // With 0 index bits and 3 entries, the index ends at 4,112, the entries start at the next page,
  // 8,192, and the file needs 8,192 + 48 = 8,240 bytes.
  const uint64_t asked = StoreFileSize(bits, entries);
  if (asked > file_size) {
    return "it is " + Counted(file_size, "byte", "bytes") + ", where its header's entries need " +
           Grouped(asked) + ", so it was cut short";
  }
  if (asked < file_size) {
    return "it is " + Counted(file_size, "byte", "bytes") + ", where its header's entries need only " +
           Grouped(asked) + ", so something was added to it";
  }
  // Reached when the checksum, mode, counts and size all hold; the offsets themselves are not
  // compared here.
  return "its header's index or entries offset disagrees with its index bits";
}

std::string StoreHeaderProblem(StoreHeaderCheck check, const unsigned char *fields,
                               uint32_t fields_size, uint64_t file_size) {
  switch (check) {
    // A usable header has no problem to tell: it leaves the switch for the empty string.
    case kHeaderUsable:
      break;
    case kHeaderNotAStore:
      return "not a breached-password store: no LXSHASH1 signature, or a format version or hash "
             "kind this lexsieve does not know";
    case kHeaderOldFormat:
      return std::string("a store of format version 1, built by an earlier Lexsieve, which "
                         "LexsieveHashes.dll no longer reads: ") + kStoreBuildAgain;
    case kHeaderDamaged:
      return "damaged: " + StoreHeaderDamage(fields, fields_size, file_size);
  }
  return "";
}
