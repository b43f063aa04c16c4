// The health check's judgements over any bytes. The first byte picks a registry type and the
// time of the last start; the rest is, at once, a buffer of event records, a registry value and
// a text. The record parser must read nothing outside the buffer (it is allocated at exactly
// its size); every judgement must give a check; every text must quote into JSON that reads back
// as the same text wherever it was UTF-8.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/lexsieve/status/json_writer.h"
#include "tools/lexsieve/status/load_events.h"
#include "tools/lexsieve/status/lsa_protection.h"
#include "tools/lexsieve/status/package_list.h"
#include "tools/lexsieve/status/tests/json_reader.h"

namespace {

void ExpectReadsBack(const std::string &text) {
  const std::string quoted = JsonQuoted(text);
  JsonValue value;
  std::string error;
  if (!ReadJson(quoted, &value, &error) || value.kind != JsonValue::Kind::kString) {
    fprintf(stderr, "quoted text does not read back: %s\n", error.c_str());
    abort();
  }
  // Bytes that are not UTF-8 are replaced; all else must come back as it went in.
  if (quoted.find("\\ufffd") == std::string::npos && value.text != text) {
    fprintf(stderr, "quoted text reads back changed\n");
    abort();
  }
}

void ExpectCheck(const Check &check) {
  if (check.key.empty() || check.message.empty()) {
    fprintf(stderr, "a check without key or message\n");
    abort();
  }
  std::vector<Check> checks = {check};
  const StatusRun run = {"", "x64", "", ""};
  const std::string json = FormatStatusJson(run, checks, [](const std::string &s) { return s; });
  JsonValue value;
  std::string error;
  if (!ReadJson(json, &value, &error)) {
    fprintf(stderr, "status JSON does not read back: %s\n", error.c_str());
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint8_t selector = data[0];
  const std::vector<unsigned char> bytes(data + 1, data + size);

  std::vector<EventRecord> records;
  ParseEventRecords(bytes.empty() ? nullptr : bytes.data(), bytes.size(), &records);
  for (const EventRecord &record : records) {
    ExpectReadsBack(record.source);
    for (const std::string &text : record.strings) ExpectReadsBack(text);
  }
  ExpectCheck(LoadEventCheck(FindLoadFailure(records, uint32_t(selector) << 24), selector & 1));

  const RawValue value = {kValueRead, uint32_t(selector % 12), bytes};
  const RawValue absent = {kValueAbsent, 0, {}};
  ExpectCheck(PackageListCheck(AnalysePackageList(value)));
  ExpectCheck(ProtectionCheck(value, absent));
  ExpectCheck(ProtectionCheck(absent, value));
  ExpectReadsBack(std::string(bytes.begin(), bytes.end()));
  return 0;
}
