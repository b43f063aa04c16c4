// The programs' reader of a store's header: what it reads of a file of each size, what it makes
// of those bytes, and the file size a store of B index bits and N entries has.
#include <gtest/gtest.h>

#include <string.h>

#include <vector>

#include "hash_store/store_header.h"
#include "hash_store/tests/store_writer.h"

namespace {

// A file of some size over the bytes there are; each read is recorded, and one past the bytes
// fails as a read past a file's end does.
struct RecordedFile {
  const std::vector<unsigned char> &bytes;
  bool fails = false;
  std::vector<std::pair<uint64_t, uint32_t>> reads;  // offset and size
};

bool ReadRecorded(void *context, uint64_t offset, unsigned char *bytes, uint32_t size) {
  RecordedFile &file = *static_cast<RecordedFile *>(context);
  file.reads.push_back({offset, size});
  if (file.fails || offset + size > file.bytes.size()) return false;
  memcpy(bytes, file.bytes.data() + offset, size);
  return true;
}

std::vector<unsigned char> SomeStore() {
  std::vector<StoreHash> hashes(3);
  for (size_t i = 0; i < hashes.size(); ++i) hashes[i].fill(static_cast<unsigned char>(0x50 * i));
  return WriteStore(hashes);
}

TEST(StoreHeaderReader, ReadsTheFieldsTheFilesSizeHoldsAndNoMore) {
  std::vector<unsigned char> store = SomeStore();
  ASSERT_EQ(store.size(), 8192u + 3 * 16);
  const std::vector<unsigned char> longer = [&] {
    std::vector<unsigned char> bytes = store;
    bytes.resize(store.size() + 16);
    return bytes;
  }();
  struct Row {
    const char *name;
    const std::vector<unsigned char> &bytes;
    uint64_t file_size;
    uint32_t read;  // the one read's size at offset 0; 0 for none
    StoreHeaderCheck check;
  };
  const Row rows[] = {
      {"an empty file: nothing to read", store, 0, 0, kHeaderNotAStore},
      {"shorter than the signature", store, 7, 7, kHeaderNotAStore},
      {"the signature alone", store, 8, 8, kHeaderDamaged},
      {"one byte short of the fields", store, 215, 215, kHeaderDamaged},
      {"the fields, and no more of the header", store, 216, 216, kHeaderDamaged},
      {"the header alone", store, 4096, 216, kHeaderDamaged},
      {"the whole store", store, store.size(), 216, kHeaderUsable},
      {"one entry short", store, store.size() - 16, 216, kHeaderDamaged},
      {"an entry's bytes after it", longer, longer.size(), 216, kHeaderDamaged},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    RecordedFile file = {row.bytes};
    StoreHeaderFields header;
    header.bytes[kStoreHeaderFieldsSize - 1] = 0xBD;  // left from before: the read starts afresh
    ASSERT_TRUE(ReadStoreHeaderFields(&ReadRecorded, &file, row.file_size, &header));
    ASSERT_EQ(file.reads.size(), row.read == 0 ? 0u : 1u);
    if (row.read != 0) {
      EXPECT_EQ(file.reads[0].first, 0u);
      EXPECT_EQ(file.reads[0].second, row.read);
    }
    EXPECT_EQ(header.file_size, row.file_size);
    EXPECT_EQ(header.size, row.read);
    EXPECT_EQ(header.check, row.check);
    EXPECT_EQ(memcmp(header.bytes, row.bytes.data(), row.read), 0);
    for (uint32_t at = row.read; at < kStoreHeaderFieldsSize; ++at) {
      ASSERT_EQ(header.bytes[at], 0) << "byte " << at << " past what the file holds";
    }
    // The same bytes in memory are judged the same.
    const StoreHeaderFields of =
        StoreHeaderFieldsOf(row.bytes.data(), row.bytes.size(), row.file_size);
    EXPECT_EQ(of.size, header.size);
    EXPECT_EQ(of.check, header.check);
    EXPECT_EQ(memcmp(of.bytes, header.bytes, sizeof header.bytes), 0);
  }
  const StoreHeaderFields usable = StoreHeaderFieldsOf(store.data(), store.size(), store.size());
  EXPECT_EQ(usable.layout.entries, 3u);
  EXPECT_EQ(usable.layout.index_bits, 0u);
  EXPECT_EQ(usable.layout.entries_offset, 8192u);
  EXPECT_EQ(usable.problem(), "");
}

TEST(StoreHeaderReader, AFailedReadIsNoJudgement) {
  const std::vector<unsigned char> store = SomeStore();
  RecordedFile file = {store, true};
  StoreHeaderFields header;
  EXPECT_FALSE(ReadStoreHeaderFields(&ReadRecorded, &file, store.size(), &header));
  EXPECT_EQ(file.reads.size(), 1u);
  EXPECT_EQ(header.file_size, store.size());
  EXPECT_EQ(header.size, kStoreHeaderFieldsSize);
  EXPECT_FALSE(header.usable());
  for (unsigned char byte : header.bytes) ASSERT_EQ(byte, 0);
}

// Bytes in memory that end before the fields the file's size promises (a file that shrank while
// it was read): judged by the bytes there are.
TEST(StoreHeaderReader, FewerBytesThanTheFieldsAreJudgedByThoseThereAre) {
  const std::vector<unsigned char> store = SomeStore();
  const struct {
    uint64_t available;
    StoreHeaderCheck check;
  } rows[] = {
      {0, kHeaderNotAStore}, {7, kHeaderNotAStore}, {100, kHeaderDamaged}, {215, kHeaderDamaged}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.available);
    const StoreHeaderFields header = StoreHeaderFieldsOf(store.data(), row.available, store.size());
    EXPECT_EQ(header.size, row.available);
    EXPECT_EQ(header.check, row.check);
    EXPECT_NE(header.problem(), "");
  }
}

TEST(StoreFileSize, IsTheEntriesOffsetAndSixteenBytesAnEntry) {
  const struct {
    uint32_t index_bits;
    uint64_t entries;
    uint64_t size;
  } rows[] = {
      // 4096 + 16 x 2^B, rounded up to a page, then 16 bytes an entry.
      {0, 1, 8192 + 16},
      {0, 64, 8192 + 1024},
      {8, 1, 8192 + 16},  // the index fills its page exactly
      {9, 65, 12288 + 1040},
      {26, uint64_t(1) << 32, 4096 + (uint64_t(16) << 26) + (uint64_t(16) << 32)},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.index_bits);
    EXPECT_EQ(StoreFileSize(row.index_bits, row.entries), row.size);
  }
  // The stores the tests' writer lays out, each with the builder's index bits.
  for (const size_t count : {size_t(1), size_t(64), size_t(65), size_t(4097)}) {
    SCOPED_TRACE(count);
    std::vector<StoreHash> hashes(count);
    for (size_t i = 0; i < count; ++i) {
      for (int b = 0; b < 4; ++b) hashes[i][b] = static_cast<unsigned char>(i >> (8 * (3 - b)));
    }
    const std::vector<unsigned char> store = WriteStore(hashes);
    const StoreHeaderFields header = StoreHeaderFieldsOf(store.data(), store.size(), store.size());
    ASSERT_TRUE(header.usable());
    EXPECT_EQ(header.layout.entries, count);
    EXPECT_EQ(StoreFileSize(header.layout.index_bits, header.layout.entries), store.size());
  }
}

}  // namespace
