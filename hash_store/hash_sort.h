// The builder's external sort: hashes in any order and any number in, the unique ones out in
// ascending order, within a fixed amount of memory. Hashes are held until the memory is full,
// then sorted, freed of duplicates and written out as a run to a scratch file beside the store;
// the runs are merged, in more than one round when there are more than can be read at once.
// What is held last stays in memory and joins the merge from there.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "hash_store/hash_entry.h"
#include "tools/common/file_error.h"

// A file of runs, gone when closed (or when the program ends, however it ends).
class ScratchFile {
 public:
  virtual ~ScratchFile() = default;
  virtual bool Append(const void *bytes, size_t length) = 0;
  virtual bool ReadAt(uint64_t offset, void *bytes, size_t length) = 0;
  // Why the last call failed.
  virtual const FileError &error() const = 0;
};

// Where scratch files come from; null, with error(), when one cannot be made.
class ScratchSpace {
 public:
  virtual ~ScratchSpace() = default;
  virtual std::unique_ptr<ScratchFile> Create() = 0;
  virtual const FileError &error() const = 0;
};

// Takes the unique hashes of a pass, in order, some at a time; false stops the pass.
class EntryConsumer {
 public:
  virtual ~EntryConsumer() = default;
  virtual bool Take(const HashEntry *entries, size_t count) = 0;
};

// Sorts an array of hashes in place: a radix sort on the leading bytes, for what hashes are (their
// bytes spread evenly), with a comparison sort below a bucket's worth.
void SortHashes(HashEntry *first, HashEntry *last);

class HashSorter {
 public:
  // memory: the bytes the sorter may hold (at least kMinimumMemory); it takes less when the
  // system will not give that much in one piece.
  HashSorter(size_t memory, ScratchSpace &space);
  static constexpr size_t kMinimumMemory = 4096;

  // false, with error(), when a run cannot be written.
  bool Add(const HashEntry &hash) {
    if (held_ == capacity_ && !Spill()) return false;
    buffer_[held_++] = hash;
    return true;
  }
  // A run that comes in ascending order already, each hash above the one before (a range
  // folder's): written through a small buffer to a scratch file of its own, never held or
  // sorted, and merged with the rest. Between StartSortedRun and EndSortedRun, AddSorted only;
  // each false, with error(), when the run cannot be written.
  bool StartSortedRun();
  bool AddSorted(const HashEntry &hash) {
    if (sorted_held_ == kSortedBufferEntries && !FlushSorted()) return false;
    sorted_[sorted_held_++] = hash;
    return true;
  }
  bool EndSortedRun();

  // After the last Add: sorts what is held and merges runs until the rest can be merged at once.
  bool Finish();
  // Hands every unique hash to consumer, in ascending order; may be called again for another
  // pass. false, with error(), when a run cannot be read or the consumer stops.
  bool Pass(EntryConsumer &consumer);

  uint64_t added() const { return added_ + held_; }
  size_t memory() const { return capacity_ * sizeof(HashEntry); }
  // Runs written, and merge rounds made before the last merge: for the tests.
  unsigned runs_written() const { return runs_written_; }
  unsigned merge_rounds() const { return merge_rounds_; }
  const std::string &error() const { return error_; }

 private:
  struct Run {
    ScratchFile *file;
    uint64_t offset;  // in entries
    uint64_t count;
  };
  bool Spill();
  bool FlushSorted();
  size_t SortHeld();
  bool Merge(const std::vector<Run> &runs, const HashEntry *memory_run, size_t memory_count,
             HashEntry *space, size_t space_entries, EntryConsumer &consumer);
  size_t FanIn() const;

  ScratchSpace &space_;
  std::unique_ptr<HashEntry[]> buffer_;
  size_t capacity_ = 0;  // entries
  size_t held_ = 0;
  uint64_t added_ = 0;   // hashes added before those held
  std::vector<std::unique_ptr<ScratchFile>> files_;
  std::vector<Run> runs_;
  size_t tail_ = 0;  // after Finish: sorted unique entries kept at the buffer's start
  unsigned runs_written_ = 0;
  unsigned merge_rounds_ = 0;
  static const size_t kSortedBufferEntries = 1 << 16;
  std::unique_ptr<HashEntry[]> sorted_;  // the sorted run's buffer, while one is written
  size_t sorted_held_ = 0;
  Run sorted_run_ = {};
  std::string error_;
};
