// lexsieve try run as an administrator runs it: passwords piped in, the installed module and
// the word list in the system directory, or a module named on the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/program_run.h"
#include "tools/common/usage_status.h"
#include "tests/wine/support/word_list_test.h"

namespace {

std::string Try(const std::string &arguments = "") {
  return std::string("\"") + LEXSIEVE_PROGRAM + "\" try" + (arguments.empty() ? "" : " ") +
         arguments;
}

const char kMissing[] = "\x01missing";  // no allwords at all

struct DryRunCase {
  const char *name;
  std::string list;
  std::string input;
  std::string verdicts;
  DWORD exit_code;
};

// The verdict on a password that a line refused, with the line's number as an editor counts.
std::string Refused(int line) {
  return "refused: line " + std::to_string(line) + " of " + WordListPath() + "\n";
}

const std::string kLf("winter\nsummer2024\nLetMeIn\n");
const std::string kCrLf("winter\r\nsummer2024\r\n");
const std::string kNotFound("accepted; error event 1 from Verbwarden: Dictionary file not found.\n");
const std::string kEmpty("accepted; error event 2 from Verbwarden: Dictionary file is empty\n");

const DryRunCase kDryRuns[] = {
    {"listed and unlisted", kLf, "summer2024\nsummer\nLetMeIn\n",
     Refused(2) + "accepted\n" + Refused(3), 1},
    {"every password accepted", kLf, "spring\nletmein\n", "accepted\naccepted\n", 0},
    {"last line without a line end", kLf, "spring\nwinter", "accepted\n" + Refused(1), 1},
    {"input with CR LF line ends", kLf, "winter\r\nspring\r\n", Refused(1) + "accepted\n", 1},
    // The empty line that each CR LF holds for the module is on the line the CR LF ends.
    {"empty password, list with CR LF ends", kCrLf, "\n", Refused(1), 1},
    {"lines counted as an editor counts them", "a\r\nb\rc\nwinter\n", "winter\n", Refused(4), 1},
    {"the first of two equal lines", "x\nwinter\nwinter\n", "winter\n", Refused(2), 1},
    {"empty password, list with LF ends", kLf, "\n", "accepted\n", 0},
    {"UTF-8 input, compared in code page 1252", "caf\xE9\n", "caf\xC3\xA9\n", Refused(1), 1},
    {"byte-order mark of the input skipped", kLf, "\xEF\xBB\xBFwinter\n", Refused(1), 1},
    {"character outside code page 1252 compared as its default character", "pa?ss\n",
     "pa\xD0\x96ss\n", Refused(1), 1},
    {"line that is not UTF-8", kLf, "caf\xE9\nwinter\n", "not screened\n" + Refused(1), 2},
    {"no word list", kMissing, "winter\nspring\n", kNotFound + kNotFound, 2},
    {"word list of 0 bytes", "", "winter\n", kEmpty, 2},
};

std::string Repeated(const std::string &piece, int times) {
  std::string line;
  for (int i = 0; i < times; ++i) line += piece;
  return line;
}

const char kTwoBytes[] = "\xD0\x96";          // U+0416, one unit
const char kThreeBytes[] = "\xE2\x82\xAC";   // U+20AC, one unit
const char kFourBytes[] = "\xF0\x9F\x98\x80";  // U+1F600, two units: a surrogate pair

struct LineCase {
  const char *name;
  std::string line;
  bool screened;
};

const LineCase kLines[] = {
    // 32767 UTF-16 units, the most the LSA passes, and one more, in characters of each length.
    {"32767 ASCII characters", std::string(32767, 'q'), true},
    {"32768 ASCII characters", std::string(32768, 'q'), false},
    {"32767 two-byte characters", Repeated(kTwoBytes, 32767), true},
    {"32768 two-byte characters", Repeated(kTwoBytes, 32768), false},
    {"32767 three-byte characters", Repeated(kThreeBytes, 32767), true},
    {"32768 three-byte characters", Repeated(kThreeBytes, 32768), false},
    {"32765 ASCII and a surrogate pair", std::string(32765, 'q') + kFourBytes, true},
    {"32766 ASCII and a surrogate pair", std::string(32766, 'q') + kFourBytes, false},
    {"a surrogate pair and 32765 ASCII", kFourBytes + std::string(32765, 'q'), true},
    {"a surrogate pair and 32766 ASCII", kFourBytes + std::string(32766, 'q'), false},
    {"16383 surrogate pairs and an ASCII character", Repeated(kFourBytes, 16383) + "q", true},
    {"16384 surrogate pairs", Repeated(kFourBytes, 16384), false},
    // Bytes that are not UTF-8.
    {"a continuation byte alone", "pass\x80word", false},
    {"a sequence cut short by the line end", "password\xE2\x82", false},
    {"a sequence cut short by another character", "pass\xE2\x82word", false},
    {"an overlong form of '/'", "pass\xC0\xAFword", false},
    {"an overlong three-byte form", "pass\xE0\x80\xAFword", false},
    {"a surrogate encoded on its own", "pass\xED\xA0\x80word", false},
    {"a code point past U+10FFFF", "pass\xF4\x90\x80\x80word", false},
    {"a byte that never starts a character", "pass\xFFword", false},
    {"the largest code point", "pass\xF4\x8F\xBF\xBFword", true},
};

// The system directory's Lexsieve.dll alone: with LexsieveHashes.dll beside it the dry run asks
// that too (tests/wine/program/hashes_try_test.cpp).
class TryProgram : public WordListTest {
 protected:
  void SetUp() override { RemoveHashesModule(); }
};

TEST_F(TryProgram, PrintsTheModulesVerdictForEachLine) {
  for (const DryRunCase &row : kDryRuns) {
    SCOPED_TRACE(row.name);
    if (row.list == kMissing) {
      DeleteWordList();
    } else {
      WriteWordList(row.list);
    }
    const ProgramRun run = RunProgram(Try(), row.input);
    ASSERT_TRUE(run.started) << LEXSIEVE_PROGRAM;
    EXPECT_EQ(run.out, row.verdicts) << "standard output; standard error:\n" << run.err;
    EXPECT_EQ(run.exit_code, row.exit_code) << "exit status; standard error:\n" << run.err;
    // Nothing of a password is echoed: a clean run says nothing on standard error either.
    if (row.exit_code != 2) EXPECT_EQ(run.err, "") << "standard error";
  }
}

// A sparse list of 3 GiB, which a 32-bit process cannot map whole: the event of a failed view.
TEST_F(TryProgram, ShowsTheEventOfAListTooLargeToMap) {
#ifdef _WIN64
  GTEST_SKIP() << "a 64-bit process maps 3 GiB whole";
#endif
  ASSERT_TRUE(WriteLargeFile(WordListPath(), 3ull << 30, "", ""));
  const ProgramRun run = RunProgram(Try(), "winter\n");
  // Wine creates the mapping object and fails the view; Windows may refuse the object (event 3).
  EXPECT_EQ(run.out, "accepted; error event 4 from Verbwarden: Cannot map dictionary file\n")
      << run.err;
  EXPECT_EQ(run.exit_code, 2u);
}

// Nothing to screen is said, not left as a silent "all accepted".
TEST_F(TryProgram, SaysSoWhenStandardInputHoldsNoPassword) {
  WriteWordList(kLf);
  const ProgramRun run = RunProgram(Try(), "");
  ASSERT_TRUE(run.started) << LEXSIEVE_PROGRAM;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("no password on standard input: nothing screened"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.exit_code, 0u) << run.err;
}

TEST_F(TryProgram, ScreensALineOnlyWhenItsUnitsFitTheLsasLimit) {
  WriteWordList(kLf);
  for (const LineCase &row : kLines) {
    SCOPED_TRACE(row.name);
    const ProgramRun run = RunProgram(Try(), row.line + "\nwinter\n");
    EXPECT_EQ(run.out, std::string(row.screened ? "accepted" : "not screened") + "\n" + Refused(1))
        << run.err;
    EXPECT_EQ(run.exit_code, row.screened ? 1u : 2u);
  }
}

TEST_F(TryProgram, TellsWhyALineWasNotScreened) {
  WriteWordList(kLf);
  const ProgramRun run = RunProgram(Try(), "winter\ncaf\xE9\n" + std::string(40000, 'q'));
  EXPECT_NE(run.err.find("line 2: not UTF-8; not screened"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("line 3: longer than 32767 UTF-16 units"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("caf"), std::string::npos) << "a password was echoed: " << run.err;
}

TEST_F(TryProgram, LoadsTheModuleNamedOnTheCommandLine) {
  WriteWordList(kLf);
  const std::string copy = WriteScratchFile("Lexsieve-copy.dll", ReadWholeFile(LEXSIEVE_BUILT_MODULE));
  const RemovedAtEnd removed{copy};
  const ProgramRun run = RunProgram(Try("\"" + copy + "\""), "winter\nspring\n");
  EXPECT_EQ(run.out, Refused(1) + "accepted\n") << run.err;
  EXPECT_EQ(run.exit_code, 1u);
}

TEST_F(TryProgram, APasswordIsNeverTakenFromTheCommandLine) {
  WriteWordList(kLf);
  const ProgramRun run = RunProgram(Try("C:\\windows\\system32\\Lexsieve.dll winter"), "");
  EXPECT_EQ(run.exit_code, DWORD(kUsageError));
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("passwords only on standard input"), std::string::npos) << run.err;
}

// Copies of the built module, each spoilt in one way.
std::string Module() { return ReadWholeFile(LEXSIEVE_BUILT_MODULE); }

IMAGE_NT_HEADERS *Headers(std::string &image) {
  auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(&image[0]);
  return reinterpret_cast<IMAGE_NT_HEADERS *>(&image[0] + dos->e_lfanew);
}

// The program to run instead, by the package an administrator has.
#ifdef _WIN64
const char kWrongArchitecture[] =
    ": wrong architecture: the module is built for x86, not x64; run the lexsieve.exe built for "
    "x86, from the x86 package (Lexsieve-x86.msi)";
#else
const char kWrongArchitecture[] =
    ": wrong architecture: the module is built for x64, not x86; run the lexsieve.exe built for "
    "x64, from the x64 package (Lexsieve-x64.msi)";
#endif

// The same sources built for the other architecture.
std::string OtherMachine() { return ReadWholeFile(LEXSIEVE_OTHER_MODULE); }

std::string Replaced(std::string image, const std::string &from, const std::string &to) {
  for (size_t at = image.find(from); at != std::string::npos; at = image.find(from, at + 1)) {
    image.replace(at, to.size(), to);
  }
  return image;
}

std::string Utf16(const char *text) {
  std::string bytes;
  for (; *text != '\0'; ++text) bytes += std::string(1, *text) + '\0';
  return bytes;
}

// The message table's entry in the root resource directory made another type.
std::string WithoutMessageTable() {
  std::string image = Module();
  IMAGE_NT_HEADERS *nt = Headers(image);
  const DWORD rva = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress;
  const IMAGE_SECTION_HEADER *section = IMAGE_FIRST_SECTION(nt);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    if (rva < section->VirtualAddress || rva >= section->VirtualAddress + section->SizeOfRawData) {
      continue;
    }
    char *root = &image[0] + (rva - section->VirtualAddress + section->PointerToRawData);
    auto *directory = reinterpret_cast<IMAGE_RESOURCE_DIRECTORY *>(root);
    auto *entries = reinterpret_cast<IMAGE_RESOURCE_DIRECTORY_ENTRY *>(directory + 1);
    const int count = directory->NumberOfNamedEntries + directory->NumberOfIdEntries;
    // 12 keeps the entries in order of their identifiers, as the lookup needs.
    for (int e = 0; e < count; ++e) {
      if (entries[e].Name == WORD(uintptr_t(RT_MESSAGETABLE))) entries[e].Name = 12;
    }
  }
  return image;
}

struct ModuleCase {
  const char *name;
  const char *file;
  std::string bytes;  // empty: no such file
  const char *message;
};

TEST_F(TryProgram, RefusesAModuleItCannotUse) {
  WriteWordList(kLf);
  const ModuleCase cases[] = {
      {"no such file", "no-such-Lexsieve.dll", "", ": not found"},
      {"a text file", "text.dll", "winter\nsummer\n",
       ": not a Lexsieve module: not a Windows module at all"},
      {"another architecture", "other-machine.dll", OtherMachine(), kWrongArchitecture},
      {"another version block", "other-version.dll",
       Replaced(Module(), Utf16("Lexsieve"), Utf16("Xexsieve")),
       ": not a Lexsieve module: its version block is not Lexsieve's"},
      {"no message table", "no-messages.dll", WithoutMessageTable(),
       ": not a Lexsieve module: it has no event texts (message table)"},
      {"no PasswordFilter export", "no-export.dll",
       Replaced(Module(), std::string("PasswordFilter\0", 15), std::string("PasswordFiltez\0", 15)),
       ": not a Lexsieve module: no PasswordFilter export"},
  };
  for (const ModuleCase &row : cases) {
    SCOPED_TRACE(row.name);
    std::string path = WriteScratchFile(row.file, row.bytes);
    if (row.bytes.empty()) DeleteFileA(path.c_str());
    const ProgramRun run = RunProgram(Try("\"" + path + "\""), "winter\n");
    EXPECT_EQ(run.exit_code, 2u) << run.err;
    EXPECT_EQ(run.out, "") << "a verdict from a module that is not usable";
    EXPECT_NE(run.err.find(path + std::string(row.message)), std::string::npos)
        << "got: " << run.err << "expected: " << path << row.message;
    DeleteFileA(path.c_str());
  }
}

}  // namespace
