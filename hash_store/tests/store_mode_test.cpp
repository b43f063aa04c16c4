// The mode as update-hashes changes it: the header rewritten in its mode and checksum only, so
// that the store stays usable, and the change laid over the bytes as they are read, in pieces
// of any size, giving the same bytes.
#include <gtest/gtest.h>

#include <string>

#include "hash_store/store_mode.h"
#include "hash_store/tests/store_writer.h"
#include "tests/common/same_items.h"

namespace {

std::vector<StoreHash> SomeHashes() {
  std::vector<StoreHash> hashes(100);
  for (size_t i = 0; i < hashes.size(); ++i) hashes[i].fill(static_cast<unsigned char>(i * 2));
  return hashes;
}

TEST(StoreMode, SetChangesTheModeAndTheChecksumOnly) {
  for (uint32_t from : {kStoreModeEnforce, kStoreModeAudit}) {
    for (uint32_t to : {kStoreModeEnforce, kStoreModeAudit}) {
      SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
      const std::vector<unsigned char> store = WriteStore(SomeHashes(), 1, from);
      std::vector<unsigned char> changed = store;
      SetStoreMode(changed.data(), to);
      EXPECT_PRED_FORMAT2(SameItems, changed, WriteStore(SomeHashes(), 1, to))
          << "as written in that mode";
      for (size_t i = 0; i < store.size(); ++i) {
        if (i < kFieldMode || i >= kStoreHeaderFieldsSize) {
          ASSERT_EQ(changed[i], store[i]) << "byte " << i;
        }
      }
      StoreLayout layout = {};
      EXPECT_EQ(CheckStoreHeader(changed.data(), kStoreHeaderFieldsSize, changed.size(), layout),
                kHeaderUsable);
      EXPECT_EQ(layout.mode, to);
    }
  }
}

TEST(StoreMode, TheOverlayGivesTheChangedBytesInPiecesOfAnySize) {
  const std::vector<unsigned char> store = WriteStore(SomeHashes(), 1, kStoreModeEnforce);
  std::vector<unsigned char> placed(store.begin(), store.begin() + kStoreHeaderFieldsSize);
  SetStoreMode(placed.data(), kStoreModeAudit);
  const std::vector<unsigned char> expected = WriteStore(SomeHashes(), 1, kStoreModeAudit);
  for (size_t piece : {size_t(1), size_t(3), size_t(209), size_t(210), size_t(4096),
                       store.size()}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    std::vector<unsigned char> bytes = store;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      OverlayStoreMode(placed.data(), at, bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    EXPECT_PRED_FORMAT2(SameItems, bytes, expected);
  }
}

TEST(StoreMode, Names) {
  EXPECT_STREQ(StoreModeName(kStoreModeEnforce), "enforce");
  EXPECT_STREQ(StoreModeName(kStoreModeAudit), "audit only");
  EXPECT_STREQ(StoreModeName(7), "an unknown mode");
}

}  // namespace
