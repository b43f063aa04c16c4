#include "tools/lexsieve/status/load_events.h"

#include <gtest/gtest.h>

#include "tools/lexsieve/status/tests/event_record_builder.h"

namespace {

const uint32_t kBoot = 1800000000;

TEST(LoadEvents, ReadsRecordsBackAsBuilt) {
  std::vector<unsigned char> log = EventRecordBytes(
      {kBoot + 5, 16953, kSamEventSource, {"Lexsieve", "193", "C:\\Windows\\system32"}});
  const std::vector<unsigned char> second = EventRecordBytes({kBoot + 9, 7036, "Service", {}});
  log.insert(log.end(), second.begin(), second.end());
  std::vector<EventRecord> records;
  ASSERT_TRUE(ParseEventRecords(log.data(), log.size(), &records));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].time_generated, kBoot + 5);
  EXPECT_EQ(records[0].event_id, 16953u);
  EXPECT_EQ(records[0].source, kSamEventSource);
  EXPECT_EQ(records[0].strings, (std::vector<std::string>{"Lexsieve", "193", "C:\\Windows\\system32"}));
  EXPECT_EQ(records[1].source, "Service");
  EXPECT_TRUE(records[1].strings.empty());
}

TEST(LoadEvents, ReadsNoFurtherThanAMalformedRecordHolds) {
  const std::vector<unsigned char> good = EventRecordBytes({kBoot, 16953, kSamEventSource, {"Lexsieve", "126"}});
  struct Damage {
    const char *name;
    size_t offset;  // where a DWORD is overwritten, from the second record's start
    uint32_t value;
  };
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
    for (int i = 0; i < 4; ++i) bad[row.offset + i] = static_cast<unsigned char>(row.value >> (8 * i));
    log.insert(log.end(), bad.begin(), bad.end());
    std::vector<EventRecord> records;
    EXPECT_FALSE(ParseEventRecords(log.data(), log.size(), &records));
    EXPECT_EQ(records.size(), 1u) << "the good record before it is kept";
  }
  // Every cut of a record short of its end is refused, and nothing is read past the cut.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<unsigned char> part(good.begin(), good.begin() + cut);
    std::vector<EventRecord> records;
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
  const FindCase rows[] = {
      {"the package name and a decimal code", {{kBoot + 1, 16953, kSamEventSource, {"Lexsieve", "193"}}},
       true, true, 193},
      {"a path and a hexadecimal code", {{kBoot, 16953, kSamEventSource, {"0x7e", "C:\\Windows\\System32\\LEXSIEVE.DLL"}}},
       true, true, 126},
      {"a message-file code", {{kBoot, 16953, kSamEventSource, {"lexsieve", "%%577"}}}, true, true, 577},
      {"no code", {{kBoot, 16953, kSamEventSource, {"Lexsieve"}}}, true, false, 0},
      {"the qualifiers of the identifier dropped", {{kBoot, 0x40000000u | 16953, kSamEventSource, {"Lexsieve", "126"}}},
       true, true, 126},
      {"the newest of two", {{kBoot + 9, 16953, kSamEventSource, {"Lexsieve", "577"}}, {kBoot + 2, 16953, kSamEventSource, {"Lexsieve", "126"}}},
       true, true, 577},
      {"before the last start", {{kBoot - 1, 16953, kSamEventSource, {"Lexsieve", "193"}}}, false, false, 0},
      {"another package", {{kBoot, 16953, kSamEventSource, {"scecli", "126"}}}, false, false, 0},
      {"a name that only begins like it", {{kBoot, 16953, kSamEventSource, {"Lexsieve2", "126"}}}, false, false, 0},
      {"another source", {{kBoot, 16953, "Lexsieve", {"Lexsieve", "126"}}}, false, false, 0},
      {"another event", {{kBoot, 16952, kSamEventSource, {"Lexsieve", "126"}}}, false, false, 0},
      {"a number too large for a code", {{kBoot, 16953, kSamEventSource, {"Lexsieve", "99999999999"}}}, true, false, 0},
  };
  for (const FindCase &row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<unsigned char> log;
    for (const BuiltEvent &event : row.events) {
      const std::vector<unsigned char> bytes = EventRecordBytes(event);
      log.insert(log.end(), bytes.begin(), bytes.end());
    }
    std::vector<EventRecord> records;
    ASSERT_TRUE(ParseEventRecords(log.data(), log.size(), &records));
    const LoadFailure failure = FindLoadFailure(records, kBoot);
    EXPECT_EQ(failure.found, row.found);
    EXPECT_EQ(failure.has_code, row.has_code);
    if (row.has_code) EXPECT_EQ(failure.code, row.code);
    const Check check = LoadEventCheck(failure, 0);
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
    const std::string message = LoadEventCheck({true, kBoot, true, row.code}, 0).message;
    EXPECT_NE(message.find("error " + std::to_string(row.code) + ": "), std::string::npos) << message;
    EXPECT_NE(message.find(row.words), std::string::npos) << message;
  }
  const Check unread = LoadEventCheck({false, 0, false, 0}, 5);
  EXPECT_EQ(unread.outcome, Outcome::kWarning);
  EXPECT_NE(unread.message.find("cannot read the System log (error 5)"), std::string::npos);
}

}  // namespace
