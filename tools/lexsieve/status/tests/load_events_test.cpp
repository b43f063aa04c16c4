/*
 * Tests the path from raw event log bytes to a finding about a failed load of Lexsieve.
 * EventRecordBytes builds records, ParseEventRecords reads them back, FindLoadFailure picks the
 * event that matters since the last start, and LoadEventCheck turns it into an outcome and a
 * message. The tests follow that order: intact records, damaged ones, the choice among events, and
 * then the wording.
 */
#include "tools/lexsieve/status/load_events.h"

#include <gtest/gtest.h>

#include "tools/lexsieve/status/tests/event_record_builder.h"

namespace {

// The time of the last start in these tests, in seconds as event records count it. Rows place
// their events around it.
const uint32_t kBoot = 1800000000;

// An event of the SAM, 16953 unless said otherwise.
BuiltEvent Sam(uint32_t time, std::vector<std::string> strings, uint32_t id = 16953) {
  return {time, id, kSamEventSource, std::move(strings)};
}

TEST(LoadEvents, ReadsRecordsBackAsBuilt) {
  const std::vector<std::string> strings = {"Lexsieve", "193", "C:\\Windows\\system32"};
  std::vector<unsigned char> log = EventRecordBytes(Sam(kBoot + 5, strings));
  // Has another source and no strings, so its length differs from the first record's; the parser
  // must find it by the length stored in the first.
  const std::vector<unsigned char> second = EventRecordBytes({kBoot + 9, 7036, "Service", {}});
  log.insert(log.end(), second.begin(), second.end());
  std::vector<EventRecord> records;
  ASSERT_TRUE(ParseEventRecords(log.data(), log.size(), &records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].time_generated, kBoot + 5);
  EXPECT_EQ(records[0].event_id, 16953u);
  EXPECT_EQ(records[0].source, kSamEventSource);
  EXPECT_EQ(records[0].strings, strings);
  EXPECT_EQ(records[1].source, "Service");
  EXPECT_TRUE(records[1].strings.empty());
}

TEST(LoadEvents, ReadsNoFurtherThanAMalformedRecordHolds) {
  const std::vector<unsigned char> good = EventRecordBytes(Sam(kBoot, {"Lexsieve", "126"}));
  struct Damage {
    const char *name;
    // In the Windows record layout, offset 0 is the length, 24 holds the type and the number of
    // strings as two WORDs, and 36 is the offset of the strings.
    size_t offset;  // where a DWORD is overwritten, from the second record's start
    uint32_t value;
  };
  // The fixed part is 56 bytes, so a length of 16 and a string offset of 8 both fall inside it.
  // The length that is 2 short still ends within the buffer, so a bounds test alone would not
  // catch it.
  const Damage rows[] = {
      {"length past the buffer", 0, 4096},
      {"length below the fixed part", 0, 16},
      {"length not a multiple of 4", 0, uint32_t(good.size() - 2)},
      {"string offset past the record", 36, 4096},
      {"string offset inside the fixed part", 36, 8},
      {"more strings than the record holds", 24, 0x00500001},  // NumStrings 0x50, type 1
  };
  for (const Damage &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<unsigned char> log = good;
    std::vector<unsigned char> bad = good;
    for (int i = 0; i < 4; ++i) {
      // Lowest byte first, as the record stores its numbers: 4096 becomes 00 10 00 00.
      bad[row.offset + i] = static_cast<unsigned char>(row.value >> (8 * i));
    }
    log.insert(log.end(), bad.begin(), bad.end());
    std::vector<EventRecord> records;
    EXPECT_FALSE(ParseEventRecords(log.data(), log.size(), &records));
    EXPECT_EQ(records.size(), 1u) << "the good record before it is kept";
  }
  // Every cut of a record short of its end is refused, and nothing is read past the cut.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<unsigned char> part(good.begin(), good.begin() + cut);
    std::vector<EventRecord> records;
    // Only a cut at 0 succeeds: an empty log is valid and holds no records.
    EXPECT_EQ(ParseEventRecords(part.data(), part.size(), &records), cut == 0) << cut;
    EXPECT_TRUE(records.empty());
  }
}

TEST(LoadEvents, FindsTheSamsEventForLexsieveSinceTheStart) {
  struct FindCase {
    const char *name;
    std::vector<BuiltEvent> events;
    bool found;
    bool has_code;
    uint32_t code;
  };
  // The code may be decimal, hexadecimal (0x7e is 126) or in the form %%577, and may stand before
  // or after the module's name, which may be a full path in any case. 0x40000000 | 16953 still
  // matches because only the low 16 bits count. An event at exactly kBoot counts, one a second
  // earlier does not. 99999999999 does not fit in 32 bits, so the event is found without a code.
  const FindCase rows[] = {
      {"the package name and a decimal code", {Sam(kBoot + 1, {"Lexsieve", "193"})}, true, true,
       193},
      {"a path and a hexadecimal code",
       {Sam(kBoot, {"0x7e", "C:\\Windows\\System32\\LEXSIEVE.DLL"})}, true, true, 126},
      {"a message-file code", {Sam(kBoot, {"lexsieve", "%%577"})}, true, true, 577},
      {"no code", {Sam(kBoot, {"Lexsieve"})}, true, false, 0},
      {"the qualifiers of the identifier dropped",
       {Sam(kBoot, {"Lexsieve", "126"}, 0x40000000u | 16953)}, true, true, 126},
      {"the newest of two",
       {Sam(kBoot + 9, {"Lexsieve", "577"}), Sam(kBoot + 2, {"Lexsieve", "126"})}, true, true,
       577},
      {"before the last start", {Sam(kBoot - 1, {"Lexsieve", "193"})}, false, false, 0},
      {"another package", {Sam(kBoot, {"scecli", "126"})}, false, false, 0},
      {"a name that only begins like it", {Sam(kBoot, {"Lexsieve2", "126"})}, false, false, 0},
      {"another source", {{kBoot, 16953, "Lexsieve", {"Lexsieve", "126"}}}, false, false, 0},
      {"another event", {Sam(kBoot, {"Lexsieve", "126"}, 16952)}, false, false, 0},
      {"a number too large for a code", {Sam(kBoot, {"Lexsieve", "99999999999"})}, true, false, 0},
  };

  for (const FindCase &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<unsigned char> log;
    for (const BuiltEvent &event : row.events) {
      const std::vector<unsigned char> bytes = EventRecordBytes(event);
      // Records lie back to back in row order. In the row with two events the newer comes first,
      // so simply taking the last match would give 126 where 577 is expected.
      log.insert(log.end(), bytes.begin(), bytes.end());
    }
    std::vector<EventRecord> records;
    ASSERT_TRUE(ParseEventRecords(log.data(), log.size(), &records));
    const LoadFailure failure = FindLoadFailure(records, kBoot);
    EXPECT_EQ(failure.found, row.found);
    EXPECT_EQ(failure.has_code, row.has_code);
    if (row.has_code) EXPECT_EQ(failure.code, row.code);
    // The 0 says that the log was read without an error, so the outcome depends on the failure
    // alone.
    const Check check = LoadEventCheck(failure, 0);
    // An event without a usable code is still an error.
    EXPECT_EQ(check.outcome, row.found ? Outcome::kError : Outcome::kOk) << check.message;
  }
}

TEST(LoadEvents, ExplainsTheLoadersCodes) {
  const struct {
    uint32_t code;
    const char *words;
  } rows[] = {
      {126, "was not found"},
      {193, "built for another processor"},
      {577, "refused the module's signature"},
      {1114, "Win32 error 1114"},
  };
  for (const auto &row : rows) {
    // The members are found, time, has_code and code, in that order.
    const std::string message = LoadEventCheck({true, kBoot, true, row.code}, 0).message;
    EXPECT_NE(message.find("error " + std::to_string(row.code) + ": "), std::string::npos)
        << message;
    EXPECT_NE(message.find(row.words), std::string::npos) << message;
  }
  // Error 5 means that the log could not be read. Nothing was found here either, but that must
  // give a warning and not kOk, since a failed load may stand in the unread log.
  const Check unread = LoadEventCheck({false, 0, false, 0}, 5);
  EXPECT_EQ(unread.outcome, Outcome::kWarning);
  EXPECT_NE(unread.message.find("cannot read the System log (error 5)"), std::string::npos);
}

}  // namespace
