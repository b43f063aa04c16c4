// lexsieve.exe build-hashes of a range folder named outside the ANSI code page: the folder is
// told from a file, listed through the wide calls, and a folder that is not the corpus whole is
// refused with its path and the first file at fault named in UTF-8, nothing written. The whole
// folders of 2^20 files are built by the native tests: under wine each file's open is several
// round trips to wine's server, and one such build took lexsieve.exe 554 s (x64, the same store
// byte for byte as the native program's), too long for a test run.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/wine/program/lexsieve_program.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tools/common/win32_text.h"

namespace {

struct FolderCase {
  const char *name;
  std::vector<std::wstring> files;  // in the folder, each holding one range line
  const wchar_t *after;             // after the folder's name on the command line
  std::string in_error;             // after the folder's path
};

TEST(RangeFolderProgram, RefusesAFolderNamedOutsideTheAnsiCodePageThatIsNotTheCorpusWhole) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring root = std::wstring(temp) + L"\x03B5\x03CD\x03C1\x03BF\x03C2 \x7BC4\x56F2";
  const std::wstring folder = root + L"\\ranges", store = root + L"\\store";
  const FolderCase rows[] = {
      {"the first range files only", {L"00000.txt", L"00001.txt"}, L"",
       " lacks 1,048,574 of the 1,048,576 range files, the first 00002.txt: fetch the folder "
       "again with the corpus's downloader in its folder mode"},
      // Doubled before the closing quote, as the command line's rules want it: one reaches argv.
      {"the folder named with a backslash after it", {L"00000.txt"}, L"\\\\",
       "\\ lacks 1,048,575 of the 1,048,576 range files, the first 00001.txt"},
      {"a file named outside the ANSI code page", {L"00000.txt", L"\x03BB\x03AD\x03BE\x03B7.txt"},
       L"", " holds 1 file that a range folder does not, the first \xCE\xBB\xCE\xAD\xCE\xBE\xCE\xB7.txt:"
       " a range folder holds only the files 00000.txt to FFFFF.txt (move the others out)"},
  };
  for (const FolderCase &row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) ||
                GetLastError() == ERROR_ALREADY_EXISTS);
    for (const std::wstring &name : row.files) {
      ASSERT_TRUE(WriteWholeFile(folder + L"\\" + name, "0123456789ABCDEF0123456789A:3\r\n"));
    }
    const ProgramRun run = RunProgram(L"\"" + WidePath(LEXSIEVE_PROGRAM) + L"\" build-hashes \"" +
                                          store + L"\" \"" + folder + row.after + L"\"",
                                      "");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_code, 1u) << run.out << run.err;
    EXPECT_NE(run.err.find(Utf8Path(folder) + row.in_error), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(Utf8Path(store) + " not written"), std::string::npos) << run.err;
    for (const std::wstring &name : row.files) DeleteFileW((folder + L"\\" + name).c_str());
    EXPECT_TRUE(RemoveDirectoryW(folder.c_str())) << "error " << GetLastError();
    EXPECT_TRUE(RemoveDirectoryW(root.c_str())) << "something was written: error "
                                                << GetLastError();
  }
}

}  // namespace
