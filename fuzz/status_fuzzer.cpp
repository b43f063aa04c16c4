// The health check's judgements over any bytes. The first byte picks a registry type and the
// time of the last start; the rest is, at once, a buffer of event records, a registry value, a
// text, a file name, a list's size, a breached-password store's header and the outcomes of a run
// of checks (of either package or both). The record parser must
// read nothing outside the buffer (it is allocated at exactly its size); every judgement must
// give a check; every text must quote into JSON that reads back as the same text wherever it was
// UTF-8; the verdict, the exit status and "screened" must agree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hash_store/store_format.h"
#include "tools/common/module_file.h"
#include "tools/common/json_writer.h"
#include "tools/common/temporary_name.h"
#include "tools/lexsieve/status/list_shape.h"
#include "tools/lexsieve/status/load_events.h"
#include "tools/lexsieve/status/lsa_protection.h"
#include "tools/lexsieve/status/package_list.h"
#include "tools/lexsieve/status/store_judgement.h"
#include "tools/common/tests/json_reader.h"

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

void Fail(const char *what) {
  fprintf(stderr, "%s\n", what);
  abort();
}

// Checks of the outcomes the bytes pick, some of them unable to tell: the verdict follows them.
void ExpectVerdictAgrees(const std::vector<unsigned char> &bytes) {
  std::vector<Check> checks;
  for (size_t i = 0; i < bytes.size() && i < 16; ++i) {
    const Outcome outcome = static_cast<Outcome>(bytes[i] % 3);
    Check check = MakeCheck(("c" + std::to_string(i)).c_str(), "c", outcome, "found");
    if (bytes[i] & 4) check.untold = "whether it was so could not be told";
    check.at_next_start = (bytes[i] & 8) != 0;
    check.package = static_cast<Package>((bytes[i] >> 4) % 3);
    checks.push_back(check);
  }
  if (bytes.size() > 16 && bytes[16] & 1) AllowForLoadedModule(&checks);
  if (bytes.size() > 16 && bytes[16] & 2) AllowForLoadedHashesModule(&checks);
  const int exit_status = StatusExitStatus(checks);
  const Screened screened = ScreenedOf(checks);
  const std::string verdict = VerdictText(checks);
  if ((screened == Screened::kNo) != (exit_status == 2)) Fail("screened and exit status differ");
  if (screened == Screened::kCannotTell && exit_status != 1) Fail("cannot tell, yet not 1");
  const char *start = screened == Screened::kNo    ? "passwords are NOT screened"
                      : screened == Screened::kYes ? "passwords are screened"
                                                   : "cannot tell whether passwords";
  if (verdict.compare(0, strlen(start), start) != 0) Fail("the verdict says otherwise");
  JsonValue value;
  std::string error;
  const StatusRun run = {"", "x64", "1.0.0.1", "2026-12-24T23:07:16Z"};
  if (!ReadJson(FormatStatusJson(run, checks, [](const std::string &s) { return s; }), &value,
                &error)) {
    Fail("status JSON does not read back");
  }
}

// A size the module cannot use is 4 GiB or more, and its message says so; a temporary list's
// name is "allwords." digits "-" digits ".new".
void ExpectListShapes(const std::vector<unsigned char> &bytes) {
  uint64_t size = 0;
  for (size_t i = 0; i < bytes.size() && i < 8; ++i) size |= uint64_t(bytes[i]) << (8 * i);
  for (uint16_t machine : {kMachineX86, kMachineX64}) {
    const std::string trouble = ListSizeTrouble(size, machine);
    if (trouble.empty() != (size < (uint64_t(1) << 32))) Fail("a size judged on the wrong side");
    if (!trouble.empty() && trouble.find("4 GiB or more") == std::string::npos) {
      Fail("a size trouble that does not say 4 GiB");
    }
  }
  const std::string name(bytes.begin(), bytes.end());
  unsigned long process = 0;
  if (ReadTemporaryName(name, "allwords", &process)) {
    const size_t dash = name.find('-');
    bool digits = name.size() > 13 && dash != std::string::npos && dash > 9;
    for (size_t i = 9; digits && i < name.size() - 4; ++i) {
      digits = i == dash || (name[i] >= '0' && name[i] <= '9');
    }
    if (!digits) Fail("a temporary list's name that is not one");
  }
}

void ExpectCheck(const Check &check);

// The store's header as any bytes, against any size: the store's reader reads only the fields it
// is given (the buffer is allocated at exactly their size), the judgement gives an error on every
// store the module cannot use, and a self-check password only from a store it can.
void ExpectStoreJudged(const std::vector<unsigned char> &bytes, uint8_t selector) {
  const uint32_t fields = uint32_t(std::min<size_t>(bytes.size(), kStoreHeaderFieldsSize));
  const std::vector<unsigned char> header(bytes.begin(), bytes.begin() + fields);
  uint64_t size = fields;
  if (selector & 2) size = bytes.size() > 8 ? LoadStoreU64(bytes.data() + bytes.size() - 8) : 0;
  if (size < fields) size = fields;
  const StoreReading file = {StoreOpening::kRead, 0, "", "",
                             StoreHeaderFieldsOf(header.data(), header.size(), size)};
  std::string password;
  Check check = StoreCheck("allhashes", file, &password);
  StoreLayout layout = {};
  const bool usable = CheckStoreHeader(header.data(), fields, size, layout) == kHeaderUsable;
  if (!usable && check.outcome != Outcome::kError) Fail("an unusable store not an error");
  if (!password.empty() && check.outcome != Outcome::kOk) Fail("a self-check of a bad store");
  if (password.size() > 64) Fail("a self-check password longer than 64");
  for (char c : password) {
    if (c < 0x21 || c > 0x7E) Fail("a self-check password that is not printable");
  }
  ExpectCheck(check);
  if (check.outcome == Outcome::kOk) {
    AddVerification(&check,
                    selector & 4 ? "" : "damaged: " + std::string(bytes.begin(), bytes.end()));
    if ((check.outcome == Outcome::kOk) != ((selector & 4) != 0)) Fail("verification ignored");
    ExpectCheck(check);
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
  ExpectCheck(LoadEventCheck(FindLoadFailure(records, uint32_t(selector) << 24, kHashesNames),
                             selector & 1, kHashesNames));

  const RawValue value = {kValueRead, uint32_t(selector % 12), bytes};
  const RawValue absent = {kValueAbsent, 0, {}};
  ExpectCheck(PackageListCheck(AnalysePackageList(value)));
  ExpectCheck(PackageListCheck(AnalysePackageList(value, kHashesNames), kHashesNames));
  ExpectCheck(ProtectionCheck(value, absent));
  ExpectCheck(ProtectionCheck(absent, value));
  ExpectReadsBack(std::string(bytes.begin(), bytes.end()));
  ExpectVerdictAgrees(bytes);
  ExpectListShapes(bytes);
  ExpectStoreJudged(bytes, selector);
  return 0;
}
