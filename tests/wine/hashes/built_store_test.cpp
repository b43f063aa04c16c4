// The package on stores as an administrator makes them: lexsieve build-hashes from NT-hash text
// and a plaintext word list, lexsieve update-hashes into the system directory, then screened as
// the LSA calls the package.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/wine/hashes/hashes_module.h"
#include "tests/wine/program/lexsieve_program.h"
#include "tests/wine/support/event_log_recorder.h"
#include "tests/wine/support/files.h"

namespace {

std::string ScratchPath(const std::string &name) {
  char directory[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, directory);
  return std::string(directory) + "lexsieve-hashes-" + name;
}

std::string HexOf(const StoreHash &hash, bool upper) {
  const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string text;
  for (unsigned char byte : hash) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

// Builds a store from the hash text and the words, and places it with update-hashes.
void BuildAndPlace(const std::string &hash_text, const std::string &words) {
  const std::string hashes_file = ScratchPath("hashes.txt");
  const std::string words_file = ScratchPath("words.txt");
  const std::string store = ScratchPath("store");
  ASSERT_TRUE(WriteWholeFile(hashes_file, hash_text));
  ASSERT_TRUE(WriteWholeFile(words_file, words));
  const ProgramRun build = RunLexsieve("build-hashes \"" + store + "\" \"" + hashes_file +
                                       "\" --words \"" + words_file + "\"");
  ASSERT_TRUE(build.started);
  ASSERT_EQ(build.exit_code, 0u) << build.out << build.err;
  const ProgramRun update = RunLexsieve("update-hashes \"" + store + "\"");
  ASSERT_EQ(update.exit_code, 0u) << update.out << update.err;
  DeleteFileA(hashes_file.c_str());
  DeleteFileA(words_file.c_str());
  DeleteFileA(store.c_str());
}

// The self-check password the builder wrote into the header, whose NT hash it added.
std::wstring SelfCheckPassword() {
  const std::string bytes = ReadWholeFile(HashStorePath());
  if (bytes.size() < kStoreHeaderFieldsSize) return L"";
  const uint32_t length =
      LoadStoreU32(reinterpret_cast<const unsigned char *>(bytes.data()) + kFieldSelfCheckLength);
  if (length == 0 || length > 64) return L"";
  return std::wstring(bytes.begin() + kFieldSelfCheckPassword,
                      bytes.begin() + kFieldSelfCheckPassword + length);
}

class HashesOnBuiltStores : public StoreTest {};

TEST_F(HashesOnBuiltStores, RefusesEveryPasswordTheBuilderPutIn) {
  // Hash lines in either letter case, with and without a count, CR LF and LF.
  const std::string hash_text = HexOf(SystemNtHash(L"from the corpus"), true) + ":42\r\n" +
                                HexOf(SystemNtHash(L"Corpus-2"), false) + "\n";
  // Words in UTF-8, one outside the Basic Multilingual Plane, and one in code page 1252.
  const std::string words =
      "letmein\r\n\xC3\xA9t\xC3\xA9 2026\r\npass\xF0\x9F\x94\x91\r\ncaf\xE9\r\n";
  BuildAndPlace(hash_text, words);
  const std::wstring self_check = SelfCheckPassword();
  ASSERT_FALSE(self_check.empty()) << "no self-check password in the header";
  const std::vector<Verdict> rows = {
      {"a hash line with a count", L"from the corpus", FALSE},
      {"a hash line in lower case", L"Corpus-2", FALSE},
      {"a word", L"letmein", FALSE},
      {"an accented word", L"\u00e9t\u00e9 2026", FALSE},
      {"a word outside the Basic Multilingual Plane", L"pass\U0001F511", FALSE},
      {"a word in code page 1252", L"caf\u00e9", FALSE},
      {"the header's self-check password", self_check, FALSE},
      {"a word in another letter case", L"LetMeIn", TRUE},
      {"not in either input", L"correct horse battery staple", TRUE},
  };
  // A built store writes the refusals' events only.
  EventLogRecorder recorder(HashesModule());
  std::vector<DWORD> refusals;
  ExpectVerdicts(rows, recorder, &refusals);

  // The LSA's start names it as the builder wrote it: 7 entries (the two hash lines, the four
  // words and the self-check password's), its digest, no minimum count.
  {
    EventLogRecorder start(HashesModule());
    EXPECT_EQ(StartPackage(), TRUE);
    const std::vector<ReportedEvent> events = start.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].identifier, 5u);
    const std::string header = ReadWholeFile(HashStorePath()).substr(0, kStoreHeaderFieldsSize);
    StoreHash digest_start;
    std::copy(header.begin() + kFieldEntriesDigest, header.begin() + kFieldEntriesDigest + 16,
              digest_start.begin());
    const std::string digest = HexOf(digest_start, false).substr(0, 16);
    ASSERT_EQ(events[0].strings.size(), 4u);
    EXPECT_EQ(events[0].strings[0], L"7");
    EXPECT_EQ(events[0].strings[1], std::wstring(digest.begin(), digest.end()));
    EXPECT_EQ(events[0].strings[2], L"1");
  }

  // A store placed again holds only its own inputs, from the next call on.
  BuildAndPlace("", "second\n");
  EXPECT_EQ(ScreenHash(L"second"), FALSE);
  EXPECT_EQ(ScreenHash(L"letmein"), TRUE);
  refusals.push_back(7);
  EXPECT_EQ(recorder.identifiers(), refusals);
}

}  // namespace
