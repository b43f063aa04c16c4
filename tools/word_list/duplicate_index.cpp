#include "tools/word_list/duplicate_index.h"

#include <stdlib.h>
#include <string.h>
#ifdef __linux__
#include <sys/mman.h>
#endif

#include "tools/word_list/line_bytes.h"

namespace {

// The low 48 bits of a slot's words: an offset, a line number.
const uint64_t kLow48 = (uint64_t(1) << 48) - 1;

// Zeroed memory for the duplicate table. Each line looks at a random place in it: on Linux, large
// pages spare most of the address translations that would otherwise miss.
void *AllocateTable(size_t bytes) {
#ifdef __linux__
  const size_t kLargePage = size_t(2) << 20;
  if (bytes >= kLargePage) {
    void *table = aligned_alloc(kLargePage, bytes);
    if (table == nullptr) return nullptr;
    madvise(table, bytes, MADV_HUGEPAGE);
    memset(table, 0, bytes);
    return table;
  }
#endif
  return calloc(1, bytes);
}

}  // namespace

static_assert(DuplicateIndex::kMaxSlots * 16 <= (size_t(256) << 20), "the promised bound");
static_assert(DuplicateIndex::kMaxDistinctLines * 4 <= DuplicateIndex::kMaxSlots * 3,
              "at most three quarters full");

DuplicateIndex::DuplicateIndex(ListSource &source, bool output_form, uint64_t line_bound)
    : source_(source),
      output_form_(output_form),
      slots_(nullptr),
      mask_(0),
      capacity_(0),
      used_(0),
      full_from_(0),
      read_failed_(false) {
  const size_t wanted = line_bound < kMaxDistinctLines ? size_t(line_bound) : kMaxDistinctLines;
  size_t slots = 16;
  while (slots * 3 < wanted * 4) slots *= 2;
  // Where memory is short, fewer lines are remembered, and the report says from where.
  while (slots >= 16) {
    slots_ = static_cast<Entry *>(AllocateTable(slots * sizeof(Entry)));
    if (slots_ != nullptr) break;
    slots /= 2;
  }
  if (slots_ == nullptr) return;
  mask_ = slots - 1;
  capacity_ = wanted < slots / 4 * 3 ? wanted : slots / 4 * 3;
}

DuplicateIndex::~DuplicateIndex() { free(slots_); }

bool DuplicateIndex::Same(const Entry &entry, const LineInfo &line) {
  const uint64_t number = entry.number_depth & kLow48;
  LineBytes earlier(source_, entry.offset_tag & kLow48, int(entry.number_depth >> 48), number == 1);
  LineBytes current(source_, line.offset, output_form_ ? line.depth : 0, line.number == 1);
  unsigned char a = 0, b = 0;
  for (;;) {
    const bool more_a = earlier.Next(&a);
    const bool more_b = current.Next(&b);
    if (earlier.failed() || current.failed()) {
      read_failed_ = true;
      return false;
    }
    if (more_a != more_b) return false;
    if (!more_a) return true;
    if (a != b) return false;
  }
}

void DuplicateIndex::Prefetch(const LineInfo &line) const {
  const uint64_t hash = output_form_ ? line.output_hash : line.raw_hash;
  if (slots_ != nullptr) __builtin_prefetch(&slots_[hash & mask_]);
}

uint64_t DuplicateIndex::EarlierLine(const LineInfo &line) {
  const uint64_t hash = output_form_ ? line.output_hash : line.raw_hash;
  const uint64_t tag = hash >> 48 << 48;
  size_t slot = hash & mask_;
  // Linear probing: lines whose hashes share a slot sit side by side and are all compared.
  for (; slots_ != nullptr && slots_[slot].number_depth != 0; slot = (slot + 1) & mask_) {
    const Entry &entry = slots_[slot];
    if ((entry.offset_tag & ~kLow48) == tag && Same(entry, line)) {
      return entry.number_depth & kLow48;
    }
  }
  if (used_ >= capacity_) {
    if (full_from_ == 0) full_from_ = line.number;
    return 0;
  }
  const uint64_t depth = output_form_ ? uint64_t(line.depth) : 0;
  slots_[slot] = {line.offset | tag, line.number | depth << 48};
  ++used_;
  return 0;
}
