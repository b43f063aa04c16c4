#include "hash_store/hash_sort.h"

#include <algorithm>
#include <new>

namespace {

// Below this many entries a bucket is sorted by comparison: a radix pass over it costs more.
const size_t kRadixMinimum = 64;
// At most this many runs are merged at once: the merge keeps a read buffer and an open file for
// each.
const size_t kMaxFanIn = 64;
// A run's read buffer is at least this many entries, however little memory there is, and at most
// this many (4 MiB), however much: larger reads are no faster, and a merge of one large run (a
// range folder's) stays small.
const size_t kMinimumReadEntries = 16;
const size_t kMaximumReadEntries = size_t(1) << 18;

// In place, by the byte at depth: 256 buckets counted, then each entry moved to its bucket by
// following cycles of displaced entries (each entry moves once), then each bucket by the next
// byte.
void RadixSort(HashEntry *first, size_t count, int depth) {
  if (count < kRadixMinimum || depth == 16) {
    std::sort(first, first + count);
    return;
  }
  size_t sizes[256] = {};
  for (size_t i = 0; i < count; ++i) ++sizes[first[i].bytes[depth]];
  size_t next[256], end[256];
  size_t at = 0;
  for (int bucket = 0; bucket < 256; ++bucket) {
    next[bucket] = at;
    at += sizes[bucket];
    end[bucket] = at;
  }
  for (int bucket = 0; bucket < 256; ++bucket) {
    while (next[bucket] < end[bucket]) {
      HashEntry moving = first[next[bucket]];
      int home = moving.bytes[depth];
      while (home != bucket) {
        std::swap(moving, first[next[home]++]);
        home = moving.bytes[depth];
      }
      first[next[bucket]++] = moving;
    }
  }
  at = 0;
  for (int bucket = 0; bucket < 256; ++bucket) {
    if (sizes[bucket] > 1) RadixSort(first + at, sizes[bucket], depth + 1);
    at += sizes[bucket];
  }
}

// A consumer that appends what it takes to a run in a scratch file.
class RunWriter : public EntryConsumer {
 public:
  RunWriter(ScratchFile &file, uint64_t offset) : offset_(offset), file_(file) {}
  bool Take(const HashEntry *entries, size_t count) override {
    count_ += count;
    return file_.Append(entries, count * sizeof(HashEntry));
  }
  uint64_t offset_;
  uint64_t count_ = 0;

 private:
  ScratchFile &file_;
};

}  // namespace

void SortHashes(HashEntry *first, HashEntry *last) { RadixSort(first, size_t(last - first), 0); }

HashSorter::HashSorter(size_t memory, ScratchSpace &space) : space_(space) {
  size_t entries = std::max(memory, kMinimumMemory) / sizeof(HashEntry);
  // Not filled: the pages are taken only as hashes arrive.
  while (!buffer_) {
    buffer_.reset(new (std::nothrow) HashEntry[entries]);
    if (!buffer_) entries = std::max(entries / 2, kMinimumMemory / sizeof(HashEntry));
  }
  capacity_ = entries;
}

size_t HashSorter::FanIn() const {
  return std::max<size_t>(2, std::min(kMaxFanIn, capacity_ / (4 * kMinimumReadEntries)));
}

size_t HashSorter::SortHeld() {
  SortHashes(buffer_.get(), buffer_.get() + held_);
  return size_t(std::unique(buffer_.get(), buffer_.get() + held_) - buffer_.get());
}

bool HashSorter::Spill() {
  const size_t unique = SortHeld();
  if (files_.empty()) {
    std::unique_ptr<ScratchFile> file = space_.Create();
    if (!file) {
      error_ = "cannot create a scratch file: " + space_.error().text;
      return false;
    }
    files_.push_back(std::move(file));
  }
  ScratchFile &file = *files_.back();
  const uint64_t offset = runs_.empty() || runs_.back().file != &file
                              ? 0
                              : runs_.back().offset + runs_.back().count;
  if (!file.Append(buffer_.get(), unique * sizeof(HashEntry))) {
    error_ = "cannot write a scratch file: " + file.error().text;
    return false;
  }
  runs_.push_back({&file, offset, unique});
  ++runs_written_;
  added_ += held_;
  held_ = 0;
  return true;
}

bool HashSorter::StartSortedRun() {
  std::unique_ptr<ScratchFile> file = space_.Create();
  if (!file) {
    error_ = "cannot create a scratch file: " + space_.error().text;
    return false;
  }
  if (!sorted_) sorted_.reset(new HashEntry[kSortedBufferEntries]);
  sorted_run_ = {file.get(), 0, 0};
  files_.push_back(std::move(file));
  return true;
}

bool HashSorter::FlushSorted() {
  if (!sorted_run_.file->Append(sorted_.get(), sorted_held_ * sizeof(HashEntry))) {
    error_ = "cannot write a scratch file: " + sorted_run_.file->error().text;
    return false;
  }
  sorted_run_.count += sorted_held_;
  added_ += sorted_held_;
  sorted_held_ = 0;
  return true;
}

bool HashSorter::EndSortedRun() {
  if (!FlushSorted()) return false;
  if (sorted_run_.count > 0) {
    runs_.push_back(sorted_run_);
    ++runs_written_;
  }
  sorted_.reset();
  return true;
}

bool HashSorter::Finish() {
  const size_t unique = SortHeld();
  if (runs_.empty()) {
    tail_ = unique;
    return true;
  }
  // What is held stays for the last merge when the runs' read buffers fit beside it.
  const size_t beside = capacity_ - unique;
  if (runs_.size() <= FanIn() && beside / (runs_.size() + 1) >= kMinimumReadEntries) {
    tail_ = unique;
    return true;
  }
  if (!Spill()) return false;
  // Merge rounds, each into a new scratch file, until one merge can take what is left.
  while (runs_.size() > FanIn()) {
    std::unique_ptr<ScratchFile> file = space_.Create();
    if (!file) {
      error_ = "cannot create a scratch file: " + space_.error().text;
      return false;
    }
    std::vector<Run> merged;
    for (size_t start = 0; start < runs_.size(); start += FanIn()) {
      const size_t stop = std::min(runs_.size(), start + FanIn());
      const std::vector<Run> group(runs_.begin() + long(start), runs_.begin() + long(stop));
      RunWriter writer(*file, merged.empty() ? 0 : merged.back().offset + merged.back().count);
      if (!Merge(group, nullptr, 0, buffer_.get(), capacity_, writer)) {
        if (error_.empty()) error_ = "cannot write a scratch file: " + file->error().text;
        return false;
      }
      merged.push_back({file.get(), writer.offset_, writer.count_});
      ++runs_written_;
    }
    // The earlier files are no longer read: closing them frees their space.
    files_.clear();
    files_.push_back(std::move(file));
    runs_ = merged;
    ++merge_rounds_;
  }
  return true;
}

bool HashSorter::Pass(EntryConsumer &consumer) {
  if (runs_.empty()) {
    // One run, in memory: handed over as it is.
    const size_t step = 1 << 16;
    for (size_t at = 0; at < tail_; at += step) {
      if (!consumer.Take(buffer_.get() + at, std::min(step, tail_ - at))) return false;
    }
    return true;
  }
  return Merge(runs_, buffer_.get(), tail_, buffer_.get() + tail_, capacity_ - tail_, consumer);
}

// Merges the runs, and the sorted run in memory when there is one, dropping duplicates, into
// consumer; space is for the read buffers and the output.
bool HashSorter::Merge(const std::vector<Run> &runs, const HashEntry *memory_run,
                       size_t memory_count, HashEntry *space, size_t space_entries,
                       EntryConsumer &consumer) {
  struct Cursor {
    const HashEntry *at, *end;
    HashEntry *buffer;
    size_t buffer_entries;
    const Run *run;      // null for the run in memory
    uint64_t next_read;  // entries of the run read so far
  };
  const size_t inputs = runs.size() + (memory_count > 0 ? 1 : 0);
  const size_t output_entries = std::max<size_t>(kMinimumReadEntries,
                                                 std::min<size_t>(4096, space_entries / 8));
  const size_t read_entries =
      std::min(kMaximumReadEntries, (space_entries - output_entries) / runs.size());
  HashEntry *const output = space + read_entries * runs.size();

  std::vector<Cursor> cursors;
  cursors.reserve(inputs);
  auto refill = [&](Cursor &cursor) {
    const uint64_t left = cursor.run->count - cursor.next_read;
    const size_t count = size_t(std::min<uint64_t>(left, cursor.buffer_entries));
    if (count > 0 && !cursor.run->file->ReadAt((cursor.run->offset + cursor.next_read) *
                                                   sizeof(HashEntry),
                                               cursor.buffer, count * sizeof(HashEntry))) {
      error_ = "cannot read a scratch file: " + cursor.run->file->error().text;
      return false;
    }
    cursor.next_read += count;
    cursor.at = cursor.buffer;
    cursor.end = cursor.buffer + count;
    return true;
  };
  for (size_t i = 0; i < runs.size(); ++i) {
    cursors.push_back({nullptr, nullptr, space + i * read_entries, read_entries, &runs[i], 0});
    if (!refill(cursors.back())) return false;
  }
  if (memory_count > 0) {
    cursors.push_back({memory_run, memory_run + memory_count, nullptr, 0, nullptr, 0});
  }

  // A heap of the cursors that have entries left, the least entry on top.
  std::vector<Cursor *> heap;
  for (Cursor &cursor : cursors) {
    if (cursor.at < cursor.end) heap.push_back(&cursor);
  }
  auto later = [](const Cursor *left, const Cursor *right) { return *right->at < *left->at; };
  std::make_heap(heap.begin(), heap.end(), later);

  size_t out = 0;
  bool any = false;
  HashEntry last = {};
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    Cursor &cursor = *heap.back();
    const HashEntry entry = *cursor.at++;
    if (!any || entry != last) {
      if (out == output_entries) {
        if (!consumer.Take(output, out)) return false;
        out = 0;
      }
      output[out++] = entry;
      last = entry;
      any = true;
    }
    if (cursor.at == cursor.end && cursor.run != nullptr && !refill(cursor)) return false;
    if (cursor.at == cursor.end) {
      heap.pop_back();
    } else {
      std::push_heap(heap.begin(), heap.end(), later);
    }
  }
  return out == 0 || consumer.Take(output, out);
}
