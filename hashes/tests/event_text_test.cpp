// The events' insertion strings as the module makes them. Run under AddressSanitizer: every name
// sits in a buffer of exactly the units it is said to hold, or fewer, so that a read past what may
// be read stops the test.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "hashes/filter/event_text.h"

namespace {

std::u16string TextOf(const EventUnit *units) {
  std::u16string text;
  while (*units != 0) text += char16_t(*units++);
  return text;
}

// The name in a buffer of exactly its units, the last of them followed by nothing to read.
std::u16string Shown(const std::u16string &name, uint32_t bytes) {
  std::unique_ptr<uint16_t[]> exact(new uint16_t[name.size() ? name.size() : 1]);
  for (size_t i = 0; i < name.size(); ++i) exact[i] = name[i];
  AccountNameText text;
  MakeAccountNameText(name.empty() ? nullptr : exact.get(), bytes, text);
  return TextOf(text.units);
}

std::u16string Shown(const std::u16string &name) {
  return Shown(name, uint32_t(name.size() * 2));
}

const std::u16string kFffd(1, char16_t(kReplacementUnit));
const std::u16string kCut(1, char16_t(kCutMark));

TEST(AccountNameText, ShowsTheNameAsTheLsaPassesIt) {
  const std::u16string longest(kAccountNameUnits, u'n');
  const struct {
    const char *what;
    std::u16string name;
    uint32_t bytes;
    std::u16string shown;
  } rows[] = {
      {"the empty name", u"", 0, u""},
      {"a plain name", u"alice", 10, u"alice"},
      {"an odd Length: its whole units only", u"alice", 9, u"alic"},
      {"a Length short of the buffer, no terminator in it", u"alice", 4, u"al"},
      {"Cyrillic, outside code page 1252", u"\u0418\u0432\u0430\u043d", 8,
       u"\u0418\u0432\u0430\u043d"},
      {"Chinese", u"\u674e\u534e", 4, u"\u674e\u534e"},
      {"a pair outside the Basic Multilingual Plane", u"x\U0001F511y", 8, u"x\U0001F511y"},
      {"blanks, a dot, a dollar and a percent sign stay", u"a b.c$%1", 16, u"a b.c$%1"},
      {"a zero unit inside the name", std::u16string(u"ad\0min", 6), 12, u"ad" + kFffd + u"min"},
      {"CR and LF, which could forge a line of the text", u"a\r\nb", 8, u"a" + kFffd + kFffd + u"b"},
      {"DEL and a C1 control", u"a\u007f\u0085b", 8, u"a" + kFffd + kFffd + u"b"},
      {"a high surrogate alone", u"a\xd800z", 6, u"a" + kFffd + u"z"},
      {"a low surrogate alone", u"a\xdc00z", 6, u"a" + kFffd + u"z"},
      {"a pair whose low half lies past Length", u"ab\xd83d\xdd11", 6, u"ab" + kFffd},
      {"256 units: shown whole", longest, 512, longest},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(Shown(row.name, row.bytes), row.shown);
  }
}

TEST(AccountNameText, ALongerNameIsCutAndMarked) {
  const std::u16string longest(kAccountNameUnits, u'n');
  EXPECT_EQ(Shown(longest + u"x"), longest + kCut) << "one unit more";
  EXPECT_EQ(Shown(std::u16string(32767, u'n')), longest + kCut) << "the most a Length can hold";
  // A pair across the cut goes whole: the name shown is still well-formed UTF-16.
  const std::u16string before(kAccountNameUnits - 1, u'n');
  EXPECT_EQ(Shown(before + u"\U0001F511" + u"tail"), before + kCut);
  EXPECT_EQ(Shown(before + u"z\U0001F511"), before + u"z" + kCut) << "a pair just past the cut";
  const std::u16string pairs = [] {
    std::u16string text;
    for (uint32_t i = 0; i < kAccountNameUnits; ++i) text += u"\U0001F511";
    return text;
  }();
  EXPECT_EQ(Shown(pairs), pairs.substr(0, kAccountNameUnits) + kCut)
      << "256 characters outside the Basic Multilingual Plane: 128 of them shown";
}

// A Length as large as a UNICODE_STRING can say, over a buffer that holds only the units the cut
// needs: no more is read.
TEST(AccountNameText, ReadsNoMoreOfALongNameThanItShows) {
  std::vector<uint16_t> buffer(kAccountNameUnits + 1, u'n');
  AccountNameText text;
  MakeAccountNameText(buffer.data(), 0xFFFE, text);
  EXPECT_EQ(TextOf(text.units), std::u16string(kAccountNameUnits, u'n') + kCut);
  MakeAccountNameText(nullptr, 40, text);
  EXPECT_EQ(TextOf(text.units), u"") << "a null buffer, whatever Length says";
}

TEST(EventNumbers, DecimalAndDigestPrefix) {
  const struct {
    uint64_t value;
    const char16_t *text;
  } rows[] = {{0, u"0"}, {7, u"7"}, {1000000000, u"1000000000"},
              {18446744073709551615u, u"18446744073709551615"}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.value);
    DecimalText text;
    MakeDecimalText(row.value, text);
    EXPECT_EQ(TextOf(text.units), row.text);
  }
  const unsigned char digest[32] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0xff};
  DigestPrefixText prefix;
  MakeDigestPrefixText(digest, prefix);
  EXPECT_EQ(TextOf(prefix.units), u"0123456789abcdef");
}

std::u16string Utc(uint64_t seconds) {
  UtcTimeText text;
  MakeUtcTimeText(seconds, text);
  return TextOf(text.units);
}

TEST(EventTimes, KnownMoments) {
  const struct {
    uint64_t seconds;
    const char16_t *text;
  } rows[] = {
      {0, u"1970-01-01T00:00:00Z"},
      {951782400, u"2000-02-29T00:00:00Z"},
      {1798153636, u"2026-12-24T23:07:16Z"},
      {4107542399, u"2100-02-28T23:59:59Z"},
      {4107542400, u"2100-03-01T00:00:00Z"},
      {253402300799, u"9999-12-31T23:59:59Z"},
      {253402300800, u"10000-01-01T00:00:00Z"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.seconds);
    EXPECT_EQ(Utc(row.seconds), row.text);
  }
  const std::u16string largest = Utc(UINT64_MAX);
  EXPECT_EQ(largest.substr(largest.size() - 10), u"T07:00:15Z") << "2^64 - 1 seconds";
}

// The C library's calendar as the oracle, over the years it can count.
TEST(EventTimes, AgreeWithTheCLibrary) {
  std::mt19937_64 random(27);
  for (int i = 0; i < 100000; ++i) {
    const uint64_t seconds = random() % (uint64_t(1) << 40);
    const time_t value = time_t(seconds);
    struct tm parts;
    ASSERT_NE(gmtime_r(&value, &parts), nullptr);
    char expected[64];
    snprintf(expected, sizeof expected, "%04lld-%02d-%02dT%02d:%02d:%02dZ",
             (long long)parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
             parts.tm_min, parts.tm_sec);
    const std::u16string got = Utc(seconds);
    ASSERT_EQ(std::string(got.begin(), got.end()), expected) << seconds << " seconds";
  }
}

}  // namespace
