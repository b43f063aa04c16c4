// The hash-text and word-line parsers: a table of lines, each read whole and split across chunks
// at every point, against what the line should give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hash_store/hash_text.h"
#include "hash_store/tests/store_oracle.h"

namespace {

// What a reader handed on, as text: "hash HEX" or "bad LINE WHY", one an entry.
class Recorder : public LineSink {
 public:
  // A count of 1 is left out, so a bare hash and one with ":1" record the same text; a count of 0
  // does show, as " x0".
  void Hash(const HashEntry &hash, uint64_t count) override {
    got.push_back("hash " + HexOf(hash) + (count == 1 ? "" : " x" + std::to_string(count)));
  }
  void Bad(uint64_t line, Malformed why) override {
    got.push_back("bad " + std::to_string(line) + " " + std::to_string(int(why)));
  }
  std::vector<std::string> got;
};

// Runs a whole text through a new reader, chunk bytes at a time, and returns what it handed on.
// chunk must not be 0, or the loop would not advance. The range is set for every kind, and the
// tests of the other kinds leave it at 0.
std::vector<std::string> Read(LineReader::Kind kind, const std::string &text, size_t chunk,
                              uint32_t range = 0) {
  Recorder recorder;
  LineReader reader(kind, recorder);
  reader.StartRange(range);
  for (size_t at = 0; at < text.size(); at += chunk) {
    // The last chunk is cut to what is left: 33 bytes in chunks of 32 go in as 32 and 1. An empty
    // text makes no call to Add at all.
    reader.Add(reinterpret_cast<const unsigned char *>(text.data()) + at,
               std::min(chunk, text.size() - at));
  }
  // Finish is what hands on a last line that has no line end.
  reader.Finish();
  return recorder.got;
}

// Must spell a malformed line exactly as Recorder::Bad does, since the tables compare the two as
// strings.
std::string Bad(int line, Malformed why) {
  return "bad " + std::to_string(line) + " " + std::to_string(int(why));
}

// text, count times over.
template <typename Text>
Text Repeated(const typename Text::value_type *text, size_t count) {
  // Adding a pointer copies up to its first NUL, so the repeated text cannot hold one.
  Text whole;
  for (size_t i = 0; i < count; ++i) whole += text;
  return whole;
}
// Text cannot be deduced from a pointer to its characters, so these two overloads choose the
// string type for the callers.
std::string Repeated(const char *text, size_t count) { return Repeated<std::string>(text, count); }
std::u16string Repeated(const char16_t *text, size_t count) {
  return Repeated<std::u16string>(text, count);
}

// What the reader hands on for a line of these units; NtHashOf itself is held against published
// hashes in the rows above.
std::string HashOf(const std::u16string &units) { return "hash " + HexOf(NtHashOf(units)); }

// Capitals and small letters are mixed on purpose: both are accepted as digits, and the expected
// text below has small letters only.
const std::string kHash = "0123456789ABCDEFfedcba9876543210";
const std::string kHashOut = "hash 0123456789abcdeffedcba9876543210";

// One row of a table: the bytes of a file and the entries they should give, in order. text is a
// std::string so that it can hold a NUL, which a row must then give with an explicit length or
// append as a character.
struct TextCase {
  const char *name;
  std::string text;
  std::vector<std::string> expected;
};

// Counts have two limits. Twenty nines pass 2^64 - 1, itself a number of 20 digits, and are taken
// as that greatest count, while 21 digits are malformed. A count of 2000 digits makes the line
// kNotHash instead of kBadCount. The rows with a second hash show that reading goes on at the next
// line, and the row with an empty line that such a line has a number too.
const TextCase kHashTexts[] = {
    {"a bare hash, LF", kHash + "\n", {kHashOut}},
    {"a bare hash, CR LF", kHash + "\r\n", {kHashOut}},
    {"no line end after the last line", kHash, {kHashOut}},
    {"with a count", kHash + ":12345\r\n", {kHashOut + " x12345"}},
    {"a count of 0", kHash + ":0\n", {kHashOut + " x0"}},
    {"the greatest count", kHash + ":18446744073709551615\n", {kHashOut + " x18446744073709551615"}},
    {"a count past it, taken as the greatest", kHash + ":" + std::string(20, '9') + "\n",
     {kHashOut + " x18446744073709551615"}},
    {"40 hex digits: SHA-1", std::string(40, 'a') + "\n", {Bad(1, Malformed::kSha1)}},
    {"40 hex digits and a count: SHA-1", std::string(40, 'A') + ":7\r\n",
     {Bad(1, Malformed::kSha1)}},
    {"41 hex digits", std::string(41, 'a') + "\n", {Bad(1, Malformed::kNotHash)}},
    {"a count of 21 digits", kHash + ":" + std::string(21, '9') + "\n",
     {Bad(1, Malformed::kBadCount)}},
    {"a colon and no count", kHash + ":\n", {Bad(1, Malformed::kBadCount)}},
    {"a count with a sign", kHash + ":-1\n", {Bad(1, Malformed::kBadCount)}},
    {"a count with a blank", kHash + ": 1\n", {Bad(1, Malformed::kBadCount)}},
    {"31 digits", kHash.substr(1) + "\n", {Bad(1, Malformed::kNotHash)}},
    {"33 digits", kHash + "0\n", {Bad(1, Malformed::kNotHash)}},
    {"a letter past F", "g" + kHash.substr(1) + "\n", {Bad(1, Malformed::kNotHash)}},
    {"a blank before", " " + kHash + "\n", {Bad(1, Malformed::kNotHash)}},
    {"a blank after", kHash + " \n", {Bad(1, Malformed::kNotHash)}},
    {"a lone CR inside", kHash + "\r:1\n", {Bad(1, Malformed::kNotHash)}},
    {"an empty line between", kHash + "\n\n" + kHash + "\n",
     {kHashOut, Bad(2, Malformed::kEmpty), kHashOut}},
    {"a byte-order mark before the first", "\xEF\xBB\xBF" + kHash + "\n", {kHashOut}},
    {"a byte-order mark before the second", kHash + "\n\xEF\xBB\xBF" + kHash + "\n",
     {kHashOut, Bad(2, Malformed::kNotHash)}},
    {"a NUL in the digits", kHash.substr(0, 5) + std::string(1, '\0') + kHash.substr(6) + "\n",
     {Bad(1, Malformed::kNotHash)}},
    {"a line of 5000 bytes, then a hash", std::string(5000, 'a') + "\n" + kHash,
     {Bad(1, Malformed::kNotHash), kHashOut}},
    {"a hash and a count of 2000 digits", kHash + ":" + std::string(2000, '1') + "\n" + kHash,
     {Bad(1, Malformed::kNotHash), kHashOut}},
    {"nothing at all", "", {}},
    {"only a line end", "\n", {Bad(1, Malformed::kEmpty)}},
};

// The split must not change the result. Chunks of 1 byte cut everywhere; 32 to 35 cut a hash line
// after its digits, its colon or its line end; 1023 to 1025 cut the long rows. The first size, 1
// << 20, is larger than any row's text, so it gives each one whole.
TEST(HashText, LinesGiveTheirHashOrWhyNot) {
  for (const TextCase &row : kHashTexts) {
    SCOPED_TRACE(row.name);
    // Whole, and in chunks of every size up to a little past the line.
    for (size_t chunk : {size_t(1) << 20, size_t(1), size_t(2), size_t(3), size_t(31),
                         size_t(32), size_t(33), size_t(34), size_t(35), size_t(1023),
                         size_t(1024), size_t(1025)}) {
      SCOPED_TRACE("chunks of " + std::to_string(chunk));
      EXPECT_EQ(Read(LineReader::Kind::kHashes, row.text, chunk), row.expected);
    }
  }
}

// NT hashes of known passwords, computed apart with a separate MD4 (openssl's, as
// `printf '%s' PASSWORD | iconv -t UTF-16LE | openssl dgst -md4 -provider legacy`).
const TextCase kWordTexts[] = {
    {"ASCII", "password\n", {"hash 8846f7eaee8fb117ad06bdd830b7586c"}},
    {"CR LF ends one line", "password\r\n", {"hash 8846f7eaee8fb117ad06bdd830b7586c"}},
    {"a lone CR ends a line", "password\rpassword",
     {"hash 8846f7eaee8fb117ad06bdd830b7586c", "hash 8846f7eaee8fb117ad06bdd830b7586c"}},
    {"UTF-8 café", "caf\xC3\xA9\n", {"hash b1db12409c00d1fc586fc48ecadc36a1"}},
    {"code page 1252 café", "caf\xE9\n", {"hash b1db12409c00d1fc586fc48ecadc36a1"}},
    {"1252 euro sign", "\x80\n", {"hash 030926b781938db4365d46adc7cfbcb8"}},
    {"UTF-8 euro sign", "\xE2\x82\xAC\n", {"hash 030926b781938db4365d46adc7cfbcb8"}},
    {"outside the BMP, a surrogate pair", "\xF0\x9F\x98\x80\n",
     {"hash 4b58a10cc20a4e7d808d218e1f80aabc"}},
    {"an empty line", "\npassword\n",
     {Bad(1, Malformed::kEmpty), "hash 8846f7eaee8fb117ad06bdd830b7586c"}},
    {"a NUL byte", std::string("pass\0word\n", 10), {Bad(1, Malformed::kNul)}},
    {"256 characters", std::string(256, 'a') + "\n", {"hash 9118f6ce48955b5ca2be01329e7f959e"}},
    {"257 characters", std::string(257, 'a') + "\n", {Bad(1, Malformed::kTooLong)}},
    // The bound counts UTF-16 code units, as Windows does: two for a character beyond U+FFFF.
    {"128 emoji, 256 units", Repeated("\xF0\x9F\x98\x80", 128) + "\n",
     {HashOf(Repeated(u"\xD83D\xDE00", 128))}},
    {"129 emoji, 258 units", Repeated("\xF0\x9F\x98\x80", 129) + "\n",
     {Bad(1, Malformed::kTooLong)}},
    {"256 e-acute, 512 bytes of UTF-8", Repeated("\xC3\xA9", 256) + "\n",
     {HashOf(Repeated(u"\u00E9", 256))}},
    {"a byte-order mark", "\xEF\xBB\xBFpassword\n", {"hash 8846f7eaee8fb117ad06bdd830b7586c"}},
    {"2000 bytes", std::string(2000, 'a') + "\npassword",
     {Bad(1, Malformed::kTooLong), "hash 8846f7eaee8fb117ad06bdd830b7586c"}},
};

// What a line over the bound is skipped as says what is counted.
TEST(WordText, TheBoundOnALineSaysWhatItCounts) {
  // Checks the message's words, not only the code, since a password of 129 emoji is refused
  // although it has fewer than 256 characters.
  const std::string text = MalformedText(Malformed::kTooLong);
  EXPECT_NE(text.find("256 UTF-16 code units"), std::string::npos) << text;
  EXPECT_NE(text.find("beyond U+FFFF"), std::string::npos) << text;
}

// Lines of range 0A3F2's file: the 27 digits after the range's 5, or a whole hash of the range.
const std::string kRangeOut = "hash 0a3f2" + std::string(27, 'b');
// The file's name supplies the first 5 digits, so 5 + 27 = 32 make an NT hash, and 35 digits are
// the rest of a 40-digit SHA-1. A whole hash of 32 digits is taken too, but only when its first 5
// are the range's own: 0A3F3 in the file of 0A3F2 gives kOtherRange.
const TextCase kRangeTexts[] = {
    {"27 digits and a count, CR LF", std::string(27, 'B') + ":12\r\n", {kRangeOut + " x12"}},
    {"small letters, LF", std::string(27, 'b') + ":1\n", {kRangeOut}},
    {"no count", std::string(27, 'b') + "\n", {kRangeOut}},
    {"padding: a count of 0", std::string(27, 'b') + ":0\n", {kRangeOut + " x0"}},
    {"a whole hash of the range", "0A3F2" + std::string(27, 'B') + ":3\n", {kRangeOut + " x3"}},
    {"a whole hash of another range", "0A3F3" + std::string(27, 'B') + ":3\n",
     {Bad(1, Malformed::kOtherRange)}},
    {"35 digits: the SHA-1 edition's", std::string(35, 'C') + ":3\r\n", {Bad(1, Malformed::kSha1)}},
    {"26 digits", std::string(26, 'b') + ":3\n", {Bad(1, Malformed::kNotHash)}},
    {"28 digits", std::string(28, 'b') + ":3\n", {Bad(1, Malformed::kNotHash)}},
    {"a letter past F first", "g" + std::string(26, 'b') + ":3\n", {Bad(1, Malformed::kNotHash)}},
    {"a letter past F last", std::string(26, 'b') + "g:3\n", {Bad(1, Malformed::kNotHash)}},
    {"a bad count", std::string(27, 'b') + ":3x\n", {Bad(1, Malformed::kBadCount)}},
    {"an empty line", "\n", {Bad(1, Malformed::kEmpty)}},
};

TEST(RangeText, LinesGiveTheRangesHashOrWhyNot) {
  for (const TextCase &row : kRangeTexts) {
    SCOPED_TRACE(row.name);
    // The sizes 27, 28 and 29 cut a line of 27 digits just before the colon, just after it and
    // after the count's first digit.
    for (size_t chunk : {size_t(1) << 20, size_t(1), size_t(27), size_t(28), size_t(29)}) {
      SCOPED_TRACE("chunks of " + std::to_string(chunk));
      EXPECT_EQ(Read(LineReader::Kind::kRange, row.text, chunk, 0x0A3F2), row.expected);
    }
  }
}

// Each file begins its own lines: a range reader started again forgets what it held.
TEST(RangeText, EachFileStartsAfresh) {
  Recorder recorder;
  LineReader reader(LineReader::Kind::kRange, recorder);
  reader.StartRange(1);
  // It has no line end, so the reader is still holding these 20 digits when the next file starts.
  const std::string cut = std::string(20, 'a');  // a file ending inside a line
  reader.Add(reinterpret_cast<const unsigned char *>(cut.data()), cut.size());
  // Starting the next range drops the held digits without reporting them. Were they kept, the next
  // line would have 20 + 27 = 47 digits and be malformed.
  reader.StartRange(2);
  const std::string line = std::string(27, 'a') + "\n";
  reader.Add(reinterpret_cast<const unsigned char *>(line.data()), line.size());
  reader.Finish();
  // One entry, under the second range: its number 2 is written as the five digits 00002 before the
  // line's 27.
  EXPECT_EQ(recorder.got, std::vector<std::string>{"hash 00002" + std::string(27, 'a')});
  // The line cut short in the first file is not in the count.
  EXPECT_EQ(reader.lines(), 1u);
}

// The rows hold UTF-8 beside code page 1252: a byte such as E9 that does not form UTF-8 is read as
// 1252, so both spellings of café must give one hash.
TEST(WordText, LinesAreHashedAsTypedPasswords) {
  for (const TextCase &row : kWordTexts) {
    SCOPED_TRACE(row.name);
    // Chunks of 1 and 2 bytes split the UTF-8 sequences and the byte-order mark, and chunks of 1
    // also part a CR from its LF, which must still end one line and not add an empty one. 1024 and
    // 1025 divide the line of 2000 bytes, which must be reported once.
    for (size_t chunk : {size_t(1) << 20, size_t(1), size_t(2), size_t(5), size_t(1024),
                         size_t(1025)}) {
      SCOPED_TRACE("chunks of " + std::to_string(chunk));
      EXPECT_EQ(Read(LineReader::Kind::kWords, row.text, chunk), row.expected);
    }
  }
}

}  // namespace
