// The whole check of a store file (docs/hash-store.md), in one sequential read: the header's
// checksum and its fields against the file's size, every index record against the entries it must describe, the zeros
// between the index and the entries, every entry above the one before it, the self-check hash
// among them and the digest of them all. The bytes are given in order, in pieces of any size, so
// that update-hashes checks exactly what it copies.
#pragma once

#include <stdint.h>

#include <string>

#include "hash_store/store_format.h"
#include "tools/common/sha256.h"
#include "hash_store/hash_entry.h"

class StoreChecker {
 public:
  explicit StoreChecker(uint64_t file_size);

  // The next bytes of the file; false once it is found wrong (problem() says how), and from
  // then on.
  bool Add(const unsigned char *bytes, size_t length);
  // After the last byte: true when the store is whole and sound.
  bool Finish();

  const std::string &problem() const { return problem_; }
  // Whether the problem is a store of the earlier format: built again, not copied again.
  bool old_format() const { return old_format_; }
  uint64_t entries() const { return layout_.entries; }
  // Once the header has been read and found usable.
  uint32_t mode() const { return layout_.mode; }
  const Sha256::Digest &digest() const { return digest_; }

 private:
  bool Header();
  bool Record(const unsigned char *record);
  bool Entry(const HashEntry &entry);
  bool ExpectRecord(uint64_t end);
  bool Fail(const std::string &problem);

  const uint64_t file_size_;
  uint64_t position_ = 0;
  std::string problem_;
  bool old_format_ = false;
  unsigned char header_[kStoreHeaderSize];
  StoreLayout layout_ = {0, 0, 0, 0};
  Sha256::Digest digest_ = {};      // the header's
  HashEntry self_check_ = {};
  bool self_check_found_ = false;
  // A record or an entry split between two pieces.
  unsigned char part_[16];
  size_t part_length_ = 0;
  // The stored records, and the ones the entries make, each through a digest of its own.
  uint64_t record_ = 0, previous_end_ = 0;
  Sha256 stored_index_, expected_index_;
  uint64_t expected_record_ = 0, expected_first_ = 0;
  uint64_t entry_ = 0;
  HashEntry previous_ = {};
  Sha256 entries_;
};
