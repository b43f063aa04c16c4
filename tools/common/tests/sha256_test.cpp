// The digest against published test vectors and against digests from an independent
// implementation, at the lengths where the padding changes shape, and fed in pieces.
#include "tools/common/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Vector {
  const char *name;
  std::string message;
  const char *digest;
};

std::string Repeated(char c, size_t count) { return std::string(count, c); }

const Vector kVectors[] = {
    // FIPS 180-2, appendix B.
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"896 bits",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlm"
     "nopqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"a million a", Repeated('a', 1000000),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    // From coreutils' sha256sum. 55 bytes leave room for the length in the last block, 56 do
    // not; 64 and 120 end a block exactly.
    {"55 bytes", Repeated('x', 55),
     "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
    {"56 bytes", Repeated('x', 56),
     "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
    {"63 bytes", Repeated('x', 63),
     "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
    {"64 bytes", Repeated('x', 64),
     "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
    {"65 bytes", Repeated('x', 65),
     "9537c5fdf120482f7d58d25e9ed583f52c02b4e304ea814db1633ad565aed7e9"},
    {"119 bytes", Repeated('x', 119),
     "000b48d4edf0fa7bee3c6236ecd2785baa5db4eeb8bb54341b029e0d9fa5fb0c"},
    {"120 bytes", Repeated('x', 120),
     "13f05a0b594787f5ecd315edc96141bd3243203d1b7d4f0836f37308b276ba98"},
    // Bytes from 0x80 up and a zero byte: nothing is taken as signed or as a terminator.
    {"zero and high bytes", std::string("\x00\xff\x80", 3),
     "f742b965f156c10374bc23aea96e3a8aff8facd6fc079defeaa30219ad86f211"},
};

TEST(Sha256, MatchesKnownDigests) {
  for (const Vector &row : kVectors) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Sha256Hex(row.message.data(), row.message.size()), row.digest);
  }
}

// Every cut of a message into three pieces, the empty ones included, gives the digest of the whole.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  std::string message;
  for (int i = 0; i < 150; ++i) message += char(i * 7 + 3);
  const std::string whole = Sha256Hex(message.data(), message.size());
  for (size_t first = 0; first <= message.size(); ++first) {
    for (size_t second = first; second <= message.size(); second += 13) {
      Sha256 hash;
      hash.Update(message.data(), first);
      hash.Update(message.data() + first, second - first);
      hash.Update(message.data() + second, message.size() - second);
      ASSERT_EQ(HexDigest(hash.Finish()), whole) << "cut at " << first << " and " << second;
    }
  }
}

TEST(Sha256, StartsAfreshAfterFinish) {
  Sha256 hash;
  hash.Update("junk", 4);
  hash.Finish();
  hash.Update("abc", 3);
  EXPECT_EQ(HexDigest(hash.Finish()), kVectors[1].digest);
}

}  // namespace
