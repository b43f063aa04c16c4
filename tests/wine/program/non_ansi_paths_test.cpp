// Every verb that takes a path, given one in a folder whose name the ANSI code page cannot spell
// (Greek and CJK: wine's code page is 1252): each opens, writes, renames and deletes the file
// named, never one of the '?' forms that the ANSI calls would make of it, and prints the path in
// UTF-8. wine gives these programs no console when their output is a pipe, so the console's
// UTF-16 (WriteConsoleW) is not observed here.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hash_store/tests/store_writer.h"
#include "tests/common/captured_streams.h"
#include "tests/wine/program/lexsieve_program.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/system_directory_fake.h"
#include "tools/common/owners.h"
#include "tools/common/system_names.h"
#include "tools/common/win32_text.h"
#include "tools/lexsieve/verbs.h"

namespace {

void WriteWide(const std::wstring &path, const std::string &bytes) {
  ASSERT_TRUE(WriteWholeFile(path, bytes)) << "error " << GetLastError();
}

// The file's bytes, or "(none)" when it cannot be opened.
std::string ReadWide(const std::wstring &path) {
  const UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return "(none)";
  std::string bytes;
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &count, nullptr) && count > 0) {
    bytes.append(buffer, count);
  }
  return bytes;
}

std::vector<std::string> NamesIn(const std::wstring &folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8Path(name));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

std::string SystemFile(const char *name) {
  char directory[MAX_PATH] = {};
  GetSystemDirectoryA(directory, MAX_PATH);
  return std::string(directory) + "\\" + name;
}

std::wstring Quoted(const std::wstring &path) { return L"\"" + path + L"\""; }

const char kList[] = "winter\nsummer\n";
// The NT hash of "password".
const char kHashes[] = "8846F7EAEE8FB117AD06BDD830B7586C\n";

struct VerbCase {
  const char *name;
  std::wstring arguments;  // after lexsieve.exe
  std::string input;
  DWORD status;
  std::string out;       // a line that standard output holds
  std::wstring written;  // a file the verb writes, or empty
  std::string bytes;     // what it then holds
};

TEST(NonAnsiPaths, EveryVerbReachesTheFileNamed) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"\x03BB\x03AD\x03BE\x03B5\x03B9\x03C2 \x5B57";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::wstring list = folder + L"\\allwords.txt", notepad = folder + L"\\notepad.txt",
                     fixed = folder + L"\\fixed.txt", module = folder + L"\\Lexsieve.dll",
                     hashes = folder + L"\\hashes.txt", store = folder + L"\\store",
                     accounts = folder + L"\\export.txt";
  WriteWide(list, kList);
  WriteWide(notepad, "winter\r\nsummer\r\n");
  WriteWide(hashes, kHashes);
  WriteWide(accounts, std::string("CORP\\alice:") + kHashes);
  WriteWide(module, ReadWholeFile(LEXSIEVE_BUILT_MODULE));
  RemoveHashesModule();  // Lexsieve.dll alone screens the passwords of the try row
  const std::string system_list = SystemFile("allwords");
  const std::string u8 = Utf8Path(folder);  // how the verbs print the folder (UTF-8)
  const VerbCase cases[] = {
      {"lint", L"lint " + Quoted(list), "", 0,
       u8 + "\\allwords.txt: note: 2 lines, 14 bytes, LF line ends\n", L"", ""},
      {"lint --fix", L"lint --fix " + Quoted(fixed) + L" " + Quoted(notepad), "", 1,
       u8 + "\\notepad.txt: warning: CR LF line ends", fixed, kList},
      {"update-list", L"update-list " + Quoted(list), "", 0, "replaced " + system_list + ": ", L"",
       ""},
      // After the row above: the module under the folder screens against that list.
      {"try with a module path", L"try " + Quoted(module), "summer\nsomething else\n", 1,
       "refused: line 2 of " + WordListPath() + "\naccepted\n", L"", ""},
      {"build-hashes", L"build-hashes " + Quoted(store) + L" " + Quoted(hashes), "", 0,
       "built " + u8 + "\\store: ", L"", ""},
      {"update-hashes", L"update-hashes " + Quoted(store), "", 0,
       "replaced " + SystemFile("allhashes") + ": ", L"", ""},
      {"audit", L"audit --store " + Quoted(store) + L" " + Quoted(accounts), "", 1,
       "  " + u8 + "\\export.txt: 1 account line audited, 0 malformed lines\n", L"", ""},
  };
  for (const VerbCase &row : cases) {
    SCOPED_TRACE(row.name);
    const ProgramRun run =
        RunProgram(L"\"" + WidePath(LEXSIEVE_PROGRAM) + L"\" " + row.arguments, row.input);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_code, row.status) << run.out << run.err;
    EXPECT_NE(run.out.find(row.out), std::string::npos) << "got:\n" << run.out << run.err;
    if (!row.written.empty()) EXPECT_EQ(ReadWide(row.written), row.bytes);
  }
  EXPECT_EQ(ReadWholeFile(system_list), kList) << "the list update-list put in place";
  EXPECT_NE(ReadWide(store), "(none)") << "the store build-hashes wrote";
  EXPECT_EQ(ReadWholeFile(SystemFile("allhashes")), ReadWide(store));
  // Nothing else was written there, and no copy was left.
  EXPECT_EQ(NamesIn(folder),
            (std::vector<std::string>{"Lexsieve.dll", "allwords.txt", "export.txt", "fixed.txt",
                                      "hashes.txt", "notepad.txt", "store"}));
  for (const std::wstring &file : {list, notepad, fixed, module, hashes, store, accounts}) {
    DeleteFileW(file.c_str());
  }
  RemoveDirectoryW(folder.c_str());
  DeleteFileA(SystemFile("allhashes").c_str());
  DeleteWordList();
}

// install-hashes, its code linked into this program, shown a system directory that the ANSI code
// page cannot spell (wine names a process's own): it reads the store there by its wide name, and
// says what is wrong with it under the path as the ANSI code page spells it, as every message
// does. Each row's store is refused, so nothing is registered.
TEST(NonAnsiPaths, InstallHashesReadsTheStoreOfASystemDirectoryTheCodePageCannotSpell) {
  wchar_t temp[MAX_PATH] = {};
  ASSERT_NE(GetTempPathW(MAX_PATH, temp), 0u);
  RemovedAtEnd removed;
  const std::wstring folder =
      removed.Add(std::wstring(temp) + L"\x03C3\x03CD\x03C3\x03C4\x03B7\x03BC\x03B1");
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(WriteWholeFile(removed.Add(folder + L"\\" kHashesModuleFileName),
                             ReadWholeFile(LEXSIEVE_HASHES_MODULE)));
  const std::wstring store = removed.Add(folder + L"\\" kHashStoreFileName);
  StoreHash one{}, two{};
  one[0] = 0x12;
  two[0] = 0xE0;
  const std::vector<unsigned char> sound = WriteStore({one, two});
  const std::string cut(sound.begin(), sound.end() - 16);
  const std::string shown = Utf8OfAnsi(AnsiOf(store));  // as the message shows it
  ASSERT_NE(shown.find('?'), std::string::npos) << "the ANSI code page spells " << shown;
  const struct {
    const char *name;
    bool there;
    std::string bytes;
    std::vector<std::string> words;  // what the message says after the path, in this order
  } rows[] = {
      {"cut short by an entry", true, cut, {": damaged: it is ", ", so it was cut short"}},
      {"empty", true, "", {": not a breached-password store: an empty file"}},
      {"not there", false, "", {": not found"}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    DeleteFileW(store.c_str());
    if (row.there) ASSERT_TRUE(WriteWholeFile(store, row.bytes));
    int status = -1;
    CapturedStreams captured;
    {
      const ReportedSystemDirectory directory(folder);
      ASSERT_TRUE(directory.installed());
      status = RunInstallHashes({});
    }
    const CapturedText text = captured.Take();
    EXPECT_EQ(status, 1) << text.out << text.err;
    const std::string said = "lexsieve: install-hashes: " + shown;
    ASSERT_EQ(text.err.compare(0, said.size(), said), 0) << text.err;
    size_t at = said.size();
    for (const std::string &words : row.words) {
      at = text.err.find(words, at);
      ASSERT_NE(at, std::string::npos) << "no \"" << words << "\" in " << text.err;
    }
    EXPECT_NE(text.err.find("; nothing registered"), std::string::npos) << text.err;
  }
}

}  // namespace
