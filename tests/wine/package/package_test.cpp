// The Windows Installer packages as ./dev build leaves them, installed, repaired, upgraded and
// removed by wine's msiexec in a prefix of their own, against the real registry and files. Each
// test starts from the package list scecli\0rassfm\0\0 and nothing else of Lexsieve's, and leaves
// the machine so, which lets every test share one prefix.
//
// The reference for what a package must leave is the module's own install command, run in this
// process from the built module as rundll32 runs it, on the same list.
#include <gtest/gtest.h>
#include <windows.h>

#include <msi.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hash_store/store_mode.h"
#include "tests/wine/package/installer.h"
#include "tests/wine/package/installer_wait.h"
#include "tests/wine/setup/box_recorder.h"
#include "tests/wine/support/module_under_test.h"
#include "tests/wine/support/other_names.h"
#include "tests/wine/support/program_run.h"

namespace {

using namespace std::string_literals;

const RegistryValue kBaseline = MultiSz("scecli\0rassfm\0\0"s);

const std::string kPackage = WindowsPath(LEXSIEVE_PACKAGE);
const std::string kOlderPackage = WindowsPath(LEXSIEVE_OLDER_PACKAGE);

std::string Quoted(const std::string &text) { return "\"" + text + "\""; }

bool Succeeded(const InstallerRun &run) {
  return run.started && (run.status == ERROR_SUCCESS || run.status == kRestartRequired);
}

// The last lines of the log, where a failure says why.
std::string LogTail(const InstallerRun &run) { return "\n" + ::LogTail(run.log); }

bool Says(const InstallerRun &run, const std::string &text) {
  return run.log.find(text) != std::string::npos;
}

bool EndsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The lines of the log that the package and lexsieve.exe wrote, in their order.
std::vector<std::string> LexsieveLines(const InstallerRun &run) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < run.log.size()) {
    size_t end = run.log.find('\n', start);
    if (end == std::string::npos) end = run.log.size();
    std::string line = run.log.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("lexsieve: ", 0) == 0 || line.rfind("Lexsieve package: ", 0) == 0) {
      lines.push_back(line);
    }
    start = end + 1;
  }
  return lines;
}

// Under the installer every line holds for what the package does: the program's name once, and
// none of the program's own advice about what is left behind, which the package decides (it
// deletes the module itself, and a failed step rolls everything back).
void ExpectLinesFitThePackage(const InstallerRun &run) {
  const std::vector<std::string> lines = LexsieveLines(run);
  EXPECT_FALSE(lines.empty()) << LogTail(run);
  for (const std::string &line : lines) {
    EXPECT_EQ(line.find("lexsieve: lexsieve"), std::string::npos) << line;
    EXPECT_EQ(line.find("then delete"), std::string::npos) << line;
    EXPECT_EQ(line.find("stays in place"), std::string::npos) << line;
    EXPECT_FALSE(EndsWith(line, "nothing changed")) << line;
  }
}

// A failed installation's log ends with the rollback, which says what it put back.
void ExpectRolledBack(const InstallerRun &run) {
  ExpectLinesFitThePackage(run);
  const std::vector<std::string> lines = LexsieveLines(run);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(Says(run, "the package puts back everything it changed")) << LogTail(run);
  for (const std::string &part :
       {std::string("rollback: Notification Packages"),
        std::string("rollback: event source Verbwarden"), "rollback: " + ModulePath(),
        std::string("rollback: event source LexsieveHashes"), "rollback: " + HashesModulePath(),
        "rollback: " + HashStorePath()}) {
    EXPECT_TRUE(Says(run, part)) << part << LogTail(run);
  }
  EXPECT_EQ(lines.back(),
            "Lexsieve package: rollback: done: the package list, the event sources, the modules "
            "and the store are as they were before the package ran")
      << LogTail(run);
}

// The installer's error records of an installation run in this process: the messages that an
// interactive installation shows in a box and that the installer writes to the Application log.
// wine's msiexec writes such a record into the verbose log as a plain line, like any other, and
// keeps no Application log: the records are caught here by the external UI handler, which the
// installer calls for each, with its kind.
struct ErrorRecords {
  UINT status = 0;
  std::vector<std::string> texts;
};

int WINAPI CatchError(void *context, UINT kind, const char *text) {
  if ((kind & 0xFF000000u) == INSTALLMESSAGE_ERROR && text != nullptr) {
    static_cast<ErrorRecords *>(context)->texts.push_back(text);
  }
  return 0;  // the installer goes on as without a handler
}

ErrorRecords InstallHere(const std::string &properties) {
  ErrorRecords records;
  MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
  const INSTALLUI_HANDLERA previous = MsiSetExternalUIA(&CatchError, INSTALLLOGMODE_ERROR, &records);
  records.status = MsiInstallProductA(kPackage.c_str(), properties.c_str());
  MsiSetExternalUIA(previous, 0, nullptr);
  return records;
}

void ExpectErrorRecord(const ErrorRecords &records, const std::string &text) {
  bool found = false;
  std::string shown;
  for (const std::string &record : records.texts) {
    found = found || record.find(text) != std::string::npos;
    shown += "\n  " + record;
  }
  EXPECT_TRUE(found) << "no error record holds\n  " << text << "\nthe records:" << shown;
}

typedef void(CALLBACK *CommandRoutine)(HWND, HINSTANCE, LPSTR, int);

// The built module's command, called as rundll32 calls it, its boxes answered at once.
void RunModuleCommand(const char *command) {
  static HMODULE module = LoadLibraryA(LEXSIEVE_BUILT_MODULE);
  ASSERT_NE(module, nullptr) << "cannot load " << LEXSIEVE_BUILT_MODULE;
  BoxRecorder boxes(module);
  ASSERT_TRUE(boxes.installed());
  auto routine =
      reinterpret_cast<CommandRoutine>(reinterpret_cast<void *>(GetProcAddress(module, command)));
  ASSERT_NE(routine, nullptr) << "no export " << command;
  char line[1] = "";
  routine(nullptr, module, line, SW_SHOWNORMAL);
}

struct Reference {
  MachineState installed;    // as a package must leave it after installing
  MachineState uninstalled;  // and after removing it again
};

// What install and then uninstall leave from this machine's state with the given list, the
// package's files added while it is installed. The machine is put back as it was.
Reference ReferenceFor(const RegistryValue &packages) {
  const MachineState start = TakeMachineState();
  WriteValue(kLsaKeyPath, kPackagesValueName, packages);
  Reference reference;
  RunModuleCommand("install");
  reference.installed = TakeMachineState();
  reference.installed.module = reference.installed.program = true;
  reference.installed.program_directory = true;
  reference.installed.module_bytes = ReadWholeFile(LEXSIEVE_BUILT_MODULE);
  reference.installed.hashes_module = true;
  reference.installed.hashes_module_bytes = ReadWholeFile(LEXSIEVE_BUILT_HASHES_MODULE);
  reference.installed.program_bytes = ReadWholeFile(LEXSIEVE_BUILT_PROGRAM);
  RunModuleCommand("uninstall");
  reference.uninstalled = TakeMachineState();
  WriteValue(kLsaKeyPath, kPackagesValueName, start.packages);
  DeleteKey(kEventSourceKeyPath);
  return reference;
}

// Every product of the package's upgrade code that is installed here.
std::vector<std::string> InstalledProducts() {
  const std::string upgrade_code = PackageProperty(kPackage, "UpgradeCode");
  std::vector<std::string> products;
  char product[39];
  for (DWORD i = 0; MsiEnumRelatedProductsA(upgrade_code.c_str(), 0, i, product) == ERROR_SUCCESS;
       ++i) {
    products.push_back(product);
  }
  return products;
}

class PackageTest : public testing::Test {
 protected:
  void SetUp() override {
    PutBaseline(kBaseline, nullptr);
    ASSERT_TRUE(InstalledProducts().empty()) << "a Lexsieve package is installed already";
    before_ = TakeMachineState();
    path_ = SystemPath();
    ASSERT_FALSE(before_.module || before_.program || before_.source || before_.hashes_module ||
                 before_.hashes_source || before_.store)
        << testing::PrintToString(before_);
  }

  // Whatever a test left installed goes, by the installer, from a list it can edit.
  void TearDown() override {
    for (const std::string &product : InstalledProducts()) {
      WriteValue(kLsaKeyPath, kPackagesValueName, kBaseline);
      const bool older = product == PackageProperty(kOlderPackage, "ProductCode");
      RunInstaller("/x " + Quoted(older ? kOlderPackage : kPackage));
    }
    PutBaseline(kBaseline, nullptr);
    PutSystemPath(path_);  // see PutsTheProgramOnThePath
  }

  MachineState before_;
  RegistryValue path_;
};

TEST_F(PackageTest, InstallsSilentlyAndRemovesEverythingItAdded) {
  const Reference reference = ReferenceFor(kBaseline);
  const InstallerRun install = RunInstaller("/i " + Quoted(kPackage) + " /norestart");
  ASSERT_TRUE(install.started);
  EXPECT_EQ(install.status, kRestartRequired) << LogTail(install);
  EXPECT_EQ(TakeMachineState(), reference.installed);
  EXPECT_TRUE(Says(install, "Lexsieve package: registered;")) << LogTail(install);
  ExpectLinesFitThePackage(install);
  EXPECT_EQ(InstalledProducts(),
            std::vector<std::string>{PackageProperty(kPackage, "ProductCode")});

  // Without /norestart too: the package never restarts the machine itself, it says a restart
  // is needed.
  const InstallerRun removal = RunInstaller("/x " + Quoted(kPackage));
  EXPECT_EQ(removal.status, kRestartRequired) << LogTail(removal);
  EXPECT_EQ(TakeMachineState(), before_);
  // The package deletes the module itself: its line says so, and no line asks for it.
  EXPECT_TRUE(Says(removal,
                   "Lexsieve package: registration taken out; the package now deletes "
                   "Lexsieve.dll"))
      << LogTail(removal);
  ExpectLinesFitThePackage(removal);
  EXPECT_EQ(before_.packages, kBaseline);
  EXPECT_TRUE(InstalledProducts().empty());
  EXPECT_EQ(PackageProperty(kPackage, "REBOOT"), "ReallySuppress");
}

struct ListCase {
  const char *name;
  RegistryValue before;
};

// Lists as setup's own tests have them; the package edits each as the module's command does.
const ListCase kEditableLists[] = {
    {"no value", Absent()},
    {"no final empty string", MultiSz("scecli\0rassfm\0"s)},
    {"an empty string inside the value", MultiSz("scecli\0\0rassfm\0\0"s)},
    {"a REG_SZ value", Value(REG_SZ, "scecli\0"s)},
    {"listed already, in another letter case", MultiSz("scecli\0LEXSIEVE\0\0"s)},
};

TEST_F(PackageTest, EditsEachPackageListAsSetupDoes) {
  for (const ListCase &row : kEditableLists) {
    SCOPED_TRACE(row.name);
    WriteValue(kLsaKeyPath, kPackagesValueName, row.before);
    const Reference reference = ReferenceFor(row.before);
    const InstallerRun install = RunInstaller("/i " + Quoted(kPackage) + " /norestart");
    EXPECT_EQ(install.status, kRestartRequired) << LogTail(install);
    EXPECT_EQ(TakeMachineState(), reference.installed);
    const InstallerRun removal = RunInstaller("/x " + Quoted(kPackage) + " /norestart");
    EXPECT_EQ(removal.status, kRestartRequired) << LogTail(removal);
    EXPECT_EQ(TakeMachineState(), reference.uninstalled);
  }
}

std::string ListOfSize(size_t size) { return "scecli\0"s + std::string(size - 9, 'x') + "\0\0"s; }

// No room for the name: the registration fails, and the installation goes back whole.
TEST_F(PackageTest, AFailedRegistrationRollsEverythingBack) {
  for (size_t size : {255, 300}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    WriteValue(kLsaKeyPath, kPackagesValueName, MultiSz(ListOfSize(size)));
    const MachineState before = TakeMachineState();
    const InstallerRun install = RunInstaller("/i " + Quoted(kPackage) + " /norestart");
    EXPECT_TRUE(install.started && !Succeeded(install)) << "status " << install.status;
    EXPECT_TRUE(Says(install, "Error installing notification entry (234)") &&
                Says(install, "lexsieve install failed"))
        << LogTail(install);
    ExpectRolledBack(install);
    EXPECT_EQ(TakeMachineState(), before);
    EXPECT_TRUE(InstalledProducts().empty());
  }
  // The reason, the program's own line, reaches the installer's error record, not only the log.
  const ErrorRecords records = InstallHere("REBOOT=ReallySuppress");
  EXPECT_NE(records.status, UINT(ERROR_SUCCESS));
  ExpectErrorRecord(records,
                    "Lexsieve package: lexsieve install failed, exit status 1 (error: Error "
                    "installing notification entry (234): ");
  ExpectErrorRecord(records, "add Lexsieve to it by hand): the installation stops");
  EXPECT_TRUE(InstalledProducts().empty());
}

// WORDLIST reaches update-list whole: a name with blanks, and one in a folder whose name the
// ANSI code page cannot spell (Greek and CJK; wine's is 1252), which goes by the wide calls.
TEST_F(PackageTest, PutsTheWordListInPlace) {
  const std::string words = "Summer2024\nWinter2025\n";
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"\x03BB\x03AD\x03BE\x03B5\x03B9\x03C2 \x5B57";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::string ascii_list = WriteScratchFile("lexsieve new words", words);
  const std::wstring wide_list = folder + L"\\new words";
  {
    const UniqueFile file(CreateFileW(wide_list.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file) << "error " << GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), words.data(), DWORD(words.size()), &written, nullptr));
  }
  const struct {
    const char *name;
    std::wstring list;
  } rows[] = {
      {"a name with blanks", AnsiToWide(ascii_list)},
      {"a folder outside the ANSI code page", wide_list},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    DeleteWordList();
    const InstallerRun install = RunInstaller(L"/i \"" + AnsiToWide(kPackage) +
                                              L"\" /norestart WORDLIST=\"" + row.list + L"\"");
    EXPECT_EQ(install.status, kRestartRequired) << LogTail(install);
    EXPECT_EQ(ReadWholeFile(WordListPath()), words);
    EXPECT_TRUE(Says(install, "Lexsieve package: the word list is in place")) << LogTail(install);

    // What an administrator runs next. Wine runs no LSA, so the check of the running LSA cannot
    // pass here (the status tests give it a stand-in); every check of what the package put in
    // place does.
    const ProgramRun status = RunProgram("\"" + InstalledProgram() + "\" status", "");
    for (const char *check : {"ok: module:", "ok: package list:", "ok: event source:",
                              "ok: word list:", "ok: self-check:"}) {
      EXPECT_NE(status.out.find(check), std::string::npos) << check << " in:\n" << status.out;
    }

    // The list is the administrator's: removing the package leaves it.
    const InstallerRun removal = RunInstaller("/x " + Quoted(kPackage) + " /norestart");
    EXPECT_EQ(removal.status, kRestartRequired) << LogTail(removal);
    MachineState expected = before_;
    expected.word_list = true;
    expected.word_list_bytes = words;
    EXPECT_EQ(TakeMachineState(), expected);
  }
  DeleteFileA(ascii_list.c_str());
  DeleteFileW(wide_list.c_str());
  RemoveDirectoryW(folder.c_str());
}

struct WordListCase {
  const char *name;
  std::string value;
  std::string message;  // what the log must say
};

// The old list stays, and so does everything else: nothing is registered, no file is left.
TEST_F(PackageTest, AnUnusableWordListLeavesTheMachineAsItWas) {
  const std::string empty = WriteScratchFile("lexsieve empty list", "");
  const std::string missing = "C:\\no such folder\\all words";
  const std::string spaced = "C:\\no such folder\\a|b c";  // arrives whole, as one argument
  // Notepad's UTF-8: the module would never refuse the first line as written.
  const std::string notepad =
      WriteScratchFile("lexsieve notepad list", "\xEF\xBB\xBFpassword\r\nletmein\r\n");
  const WordListCase rows[] = {
      {"a list the module reads otherwise than written", notepad,
       "update-list: " + notepad + ": as its author reads it, some line would never be refused"},
      {"a file that does not exist", missing, "update-list: " + missing + ": "},
      {"an empty file", empty, "update-list: " + empty + ":"},
      {"a folder", SystemDirectory(), "update-list: " + SystemDirectory() + ":"},
      {"spaces and a bar", spaced, "update-list: " + spaced + ": "},
      {"a value that reads as an option", "--now", "usage: lexsieve update-list FILE"},
  };
  PutBaseline(kBaseline, "old words\n");
  const MachineState before = TakeMachineState();
  for (const WordListCase &row : rows) {
    SCOPED_TRACE(row.name);
    const InstallerRun install =
        RunInstaller("/i " + Quoted(kPackage) + " /norestart WORDLIST=" + Quoted(row.value));
    EXPECT_TRUE(install.started && !Succeeded(install)) << "status " << install.status;
    EXPECT_TRUE(Says(install, row.message) && Says(install, "lexsieve update-list failed"))
        << "expected \"" << row.message << "\"" << LogTail(install);
    ExpectRolledBack(install);
    EXPECT_EQ(TakeMachineState(), before);
    EXPECT_TRUE(InstalledProducts().empty());
  }
  DeleteFileA(empty.c_str());
  DeleteFileA(notepad.c_str());
}

TEST_F(PackageTest, ANewerPackageReplacesAnOlderOne) {
  const Reference reference = ReferenceFor(kBaseline);
  const InstallerRun older = RunInstaller("/i " + Quoted(kOlderPackage) + " /norestart");
  ASSERT_EQ(older.status, kRestartRequired) << LogTail(older);
  const InstallerRun newer = RunInstaller("/i " + Quoted(kPackage) + " /norestart");
  EXPECT_EQ(newer.status, kRestartRequired) << LogTail(newer);
  EXPECT_EQ(TakeMachineState(), reference.installed);  // one entry in the list
  EXPECT_EQ(InstalledProducts(),
            std::vector<std::string>{PackageProperty(kPackage, "ProductCode")});

  // The older one cannot come back over it.
  const MachineState upgraded = TakeMachineState();
  const InstallerRun downgrade = RunInstaller("/i " + Quoted(kOlderPackage) + " /norestart");
  // wine's msiexec writes no launch condition's text into its log: the status and the machine
  // show the refusal.
  EXPECT_TRUE(downgrade.started && !Succeeded(downgrade)) << "status " << downgrade.status;
  EXPECT_EQ(TakeMachineState(), upgraded);
}

TEST_F(PackageTest, RepairRestoresADeletedModule) {
  const Reference reference = ReferenceFor(kBaseline);
  ASSERT_EQ(RunInstaller("/i " + Quoted(kPackage) + " /norestart").status, kRestartRequired);
  ASSERT_TRUE(DeleteFileA(ModulePath().c_str()));
  // What msiexec /fa sets; wine's msiexec takes no package path after /f.
  const InstallerRun repair =
      RunInstaller("/i " + Quoted(kPackage) + " REINSTALL=ALL REINSTALLMODE=amus /norestart");
  EXPECT_EQ(repair.status, kRestartRequired) << LogTail(repair);
  EXPECT_EQ(TakeMachineState(), reference.installed);
}

// The same package again: it registers again, harmlessly, and leaves one entry.
TEST_F(PackageTest, ASecondInstallationChangesNothing) {
  ASSERT_EQ(RunInstaller("/i " + Quoted(kPackage) + " /norestart").status, kRestartRequired);
  const MachineState installed = TakeMachineState();
  const InstallerRun again = RunInstaller("/i " + Quoted(kPackage) + " /norestart");
  EXPECT_TRUE(Succeeded(again)) << "status " << again.status << LogTail(again);
  EXPECT_EQ(TakeMachineState(), installed);
}

// An event source deleted by hand: uninstall finds it gone and finishes. A package list grown
// past what setup can edit: uninstall fails, and the removal goes back whole.
TEST_F(PackageTest, RemovesAHalfInstalledSystemOrLeavesItAsItWas) {
  ASSERT_EQ(RunInstaller("/i " + Quoted(kPackage) + " /norestart").status, kRestartRequired);
  DeleteKey(kEventSourceKeyPath);
  const InstallerRun removal = RunInstaller("/x " + Quoted(kPackage) + " /norestart");
  EXPECT_EQ(removal.status, kRestartRequired) << LogTail(removal);
  EXPECT_EQ(TakeMachineState(), before_);

  ASSERT_EQ(RunInstaller("/i " + Quoted(kPackage) + " /norestart").status, kRestartRequired);
  WriteValue(kLsaKeyPath, kPackagesValueName,
             MultiSz("scecli\0"s + std::string(300, 'x') + "\0Lexsieve\0\0"s));
  const MachineState grown = TakeMachineState();
  const InstallerRun refused = RunInstaller("/x " + Quoted(kPackage) + " /norestart");
  EXPECT_TRUE(refused.started && !Succeeded(refused)) << "status " << refused.status;
  EXPECT_TRUE(Says(refused, "Error removing notification entry (234)") &&
              Says(refused, "lexsieve uninstall failed") &&
              Says(refused, "the removal stops, and the package puts back everything it changed"))
      << LogTail(refused);
  ExpectRolledBack(refused);
  EXPECT_EQ(TakeMachineState(), grown);

  // Still installed: once the list can be edited again, it goes.
  WriteValue(kLsaKeyPath, kPackagesValueName, kBaseline);
  const InstallerRun removal_again = RunInstaller("/x " + Quoted(kPackage) + " /norestart");
  EXPECT_EQ(removal_again.status, kRestartRequired) << LogTail(removal_again);
  EXPECT_EQ(TakeMachineState(), before_);
}

// A module that is not the package's: the built one with its file version made 0.9.0.0, as an
// older build copied by hand would be. The installer replaces an older file.
std::string OlderModule() {
  std::string bytes = ReadWholeFile(LEXSIEVE_BUILT_MODULE);
  const std::string signature("\xBD\x04\xEF\xFE\x00\x00\x01\x00", 8);
  const size_t at = bytes.find(signature);
  if (at == std::string::npos || bytes.size() < at + 16) return "";
  const char older[8] = {9, 0, 0, 0, 0, 0, 0, 0};  // file version 0.9, 0.0
  bytes.replace(at + 8, 8, older, 8);
  return bytes;
}

struct HandRegistrationCase {
  const char *name;
  bool by_program;    // lexsieve install, else the module's own install command (rundll32)
  bool older_module;  // an older module than the package's copied by hand, else the same one
  bool empty_list;    // WORDLIST an empty file, else a path that does not exist
};

const HandRegistrationCase kHandRegistrations[] = {
    {"lexsieve install, WORDLIST missing", true, false, false},
    {"lexsieve install, WORDLIST empty", true, false, true},
    {"rundll32 install, WORDLIST missing", false, false, false},
    {"rundll32 install of an older module, WORDLIST empty", false, true, true},
};

// Lexsieve registered by hand, then a package installation that fails: the rollback puts back
// what was there before the package ran, and the machine goes on screening after its restart.
TEST_F(PackageTest, AFailedInstallationLeavesAHandRegistrationAsItWas) {
  const std::string empty = WriteScratchFile("lexsieve empty list", "");
  const std::string missing = "C:\\no such folder\\allwords";
  for (const HandRegistrationCase &row : kHandRegistrations) {
    SCOPED_TRACE(row.name);
    PutBaseline(kBaseline, "old words\n");
    const std::string module =
        row.older_module ? OlderModule() : ReadWholeFile(LEXSIEVE_BUILT_MODULE);
    ASSERT_FALSE(module.empty());
    ASSERT_TRUE(WriteWholeFile(ModulePath(), module));
    if (row.by_program) {
      const ProgramRun registration =
          RunProgram(Quoted(WindowsPath(LEXSIEVE_BUILT_PROGRAM)) + " install", "");
      ASSERT_EQ(registration.exit_code, 0u) << registration.out << registration.err;
    } else {
      RunModuleCommand("install");
    }
    const MachineState before = TakeMachineState();
    ASSERT_TRUE(before.source && before.module) << testing::PrintToString(before);
    const std::vector<std::string> path_before = SystemPathEntries();

    const InstallerRun install = RunInstaller("/i " + Quoted(kPackage) + " /norestart WORDLIST=" +
                                              Quoted(row.empty_list ? empty : missing));
    EXPECT_TRUE(install.started && !Succeeded(install)) << "status " << install.status;
    EXPECT_EQ(TakeMachineState(), before);  // the module byte for byte, the registry too
    EXPECT_EQ(SystemPathEntries(), path_before);
    EXPECT_TRUE(InstalledProducts().empty());
    EXPECT_TRUE(Says(install, "the package found: Notification Packages")) << LogTail(install);
    ExpectRolledBack(install);

    RunModuleCommand("uninstall");
    DeleteFileA(ModulePath().c_str());
  }
  DeleteFileA(empty.c_str());
}

// An administrator deleted the installed lexsieve.exe, or its whole folder: the removal puts the
// package's own copy in its place, runs it, and completes.
TEST_F(PackageTest, RemovesEvenWhenTheProgramWasDeleted) {
  for (bool whole_folder : {false, true}) {
    SCOPED_TRACE(whole_folder ? "the program's folder deleted" : "lexsieve.exe deleted");
    ASSERT_EQ(RunInstaller("/i " + Quoted(kPackage) + " /norestart").status, kRestartRequired);
    ASSERT_TRUE(DeleteFileA(InstalledProgram().c_str()));
    if (whole_folder) ASSERT_TRUE(RemoveDirectoryA(ProgramDirectory().c_str()));
    const InstallerRun removal = RunInstaller("/x " + Quoted(kPackage) + " /norestart");
    EXPECT_EQ(removal.status, kRestartRequired) << LogTail(removal);
    EXPECT_TRUE(Says(removal, InstalledProgram() + " is missing: the package puts its own copy"))
        << LogTail(removal);
    EXPECT_TRUE(Says(removal, "Lexsieve package: registration taken out")) << LogTail(removal);
    ExpectLinesFitThePackage(removal);
    EXPECT_EQ(TakeMachineState(), before_);
    EXPECT_TRUE(InstalledProducts().empty());
  }
}

// A program that never ends holds no installation for ever: past STEPTIMEOUT the package ends it,
// fails the step with that said in the log, and the transaction rolls back. The line goes out as
// a failed step's does, as the installer's error record (AFailedRegistrationRollsEverythingBack
// catches one). The installed lexsieve.exe is replaced by one that hangs, and the removal runs it.
TEST_F(PackageTest, EndsAProgramThatDoesNotEndAndRollsBack) {
  ASSERT_EQ(RunInstaller("/i " + Quoted(kPackage) + " /norestart").status, kRestartRequired);
  ASSERT_TRUE(CopyFileA(LEXSIEVE_HANGING_PROGRAM, InstalledProgram().c_str(), FALSE));
  const MachineState installed = TakeMachineState();
  const InstallerRun removal =
      RunInstaller("/x " + Quoted(kPackage) + " STEPTIMEOUT=3 /norestart");
  EXPECT_TRUE(removal.started && !Succeeded(removal)) << "status " << removal.status;
  EXPECT_FALSE(removal.outlived) << "msiexec waited on the program without a bound";
  const std::string ended =
      "Lexsieve package: lexsieve uninstall did not end within 3 seconds (STEPTIMEOUT=3), so the "
      "package ended it: the removal stops, and the package puts back everything it changed";
  EXPECT_TRUE(Says(removal, "lexsieve: ok: a step begun")) << LogTail(removal);
  EXPECT_TRUE(Says(removal, ended)) << LogTail(removal);
  ExpectRolledBack(removal);
  EXPECT_EQ(ProcessesNamed("lexsieve.exe"), 0) << "the program was left running";
  // The rollback puts a program file back: wine's msiexec its own copy from the package, where
  // Windows restores the file it found; either way the program is in place.
  MachineState expected = installed;
  const MachineState after = TakeMachineState();
  EXPECT_TRUE(after.program);
  expected.program_bytes = after.program_bytes;
  EXPECT_EQ(after, expected);
  // Still installed: with the program back, the removal goes through and leaves nothing.
  ASSERT_TRUE(CopyFileA(LEXSIEVE_BUILT_PROGRAM, InstalledProgram().c_str(), FALSE));
  const InstallerRun removal_again = RunInstaller("/x " + Quoted(kPackage) + " /norestart");
  EXPECT_EQ(removal_again.status, kRestartRequired) << LogTail(removal_again);
  EXPECT_EQ(TakeMachineState(), before_);
  EXPECT_TRUE(InstalledProducts().empty());
}

// How many of the PATH's entries name the program's folder (with or without a final backslash).
int ProgramFolderEntries(const std::vector<std::string> &entries) {
  int count = 0;
  for (const std::string &entry : entries) {
    count += lstrcmpiA(entry.c_str(), ProgramDirectory().c_str()) == 0 ||
             lstrcmpiA(entry.c_str(), (ProgramDirectory() + "\\").c_str()) == 0;
  }
  return count;
}

std::vector<std::string> WithoutProgramFolder(std::vector<std::string> entries) {
  entries.erase(
      std::remove_if(entries.begin(), entries.end(),
                     [](const std::string &entry) { return ProgramFolderEntries({entry}) > 0; }),
      entries.end());
  return entries;
}

// The system's PATH with its empty entries left out, its type kept.
RegistryValue SystemPathWithoutEmptyEntries() {
  RegistryValue path = SystemPath();
  std::string joined;
  for (const std::string &entry : SystemPathEntries())
    joined += (joined.empty() ? "" : ";") + entry;
  path.bytes = joined + '\0';
  return path;
}

// `lexsieve` works from a new prompt once the package is installed, upgraded too, and not after
// its removal; every other entry of the PATH stays as it was, in its order.
//
// wine's msiexec leaves the separator of a removed entry behind ("...;"), where Windows takes it
// out with the entry, and wine's cmd stops searching at an empty entry, which the next addition
// after it then makes (";;C:\Program Files\Lexsieve\"). So the entries are compared, empty ones
// left out, and after each removal the value is put back as it was, as Windows leaves it.
TEST_F(PackageTest, PutsTheProgramOnThePath) {
  const std::vector<std::string> before = SystemPathEntries();
  ASSERT_EQ(ProgramFolderEntries(before), 0);
  struct Step {
    const char *name;
    std::string options;
    bool on_path;
  };
  const Step steps[] = {
      {"installed", "/i " + Quoted(kPackage), true},
      {"removed", "/x " + Quoted(kPackage), false},
      {"an older package installed", "/i " + Quoted(kOlderPackage), true},
      {"upgraded to this one", "/i " + Quoted(kPackage), true},
      {"removed after the upgrade", "/x " + Quoted(kPackage), false},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    const InstallerRun run = RunInstaller(step.options + " /norestart");
    ASSERT_EQ(run.status, kRestartRequired) << LogTail(run);
    const std::vector<std::string> entries = SystemPathEntries();
    EXPECT_EQ(ProgramFolderEntries(entries), step.on_path ? 1 : 0);
    EXPECT_EQ(WithoutProgramFolder(entries), before);
    PutSystemPath(SystemPathWithoutEmptyEntries());
    const PromptRun help = RunInNewPrompt("lexsieve help");
    ASSERT_TRUE(help.started);
    if (step.on_path) {
      EXPECT_EQ(help.status, 0u) << help.output;
      EXPECT_EQ(help.output.rfind("usage: lexsieve", 0), 0u) << help.output;
    } else {
      EXPECT_NE(help.status, 0u) << help.output;
      EXPECT_EQ(help.output.find("usage: lexsieve"), std::string::npos) << help.output;
    }
  }
}

// A store as an administrator builds one, with lexsieve build-hashes from a line of hash text
// and these words; its path (in the temporary folder, under the name given), or its bytes.
std::string BuiltStore(const char *name, const std::string &words) {
  const std::string hashes =
      WriteScratchFile("lexsieve hash text", "8846F7EAEE8FB117AD06BDD830B7586C:3\n");
  const std::string word_file = WriteScratchFile("lexsieve store words", words);
  const std::string store = WriteScratchFile(name, "");
  const ProgramRun build = RunProgram(Quoted(WindowsPath(LEXSIEVE_BUILT_PROGRAM)) +
                                          " build-hashes " + Quoted(store) + " " +
                                          Quoted(hashes) + " --words " + Quoted(word_file),
                                      "");
  EXPECT_EQ(build.exit_code, 0u) << build.out << build.err;
  DeleteFileA(hashes.c_str());
  DeleteFileA(word_file.c_str());
  return store;
}

std::string BuiltStoreBytes(const char *words) {
  const std::string store = BuiltStore("lexsieve old store", words);
  const std::string bytes = ReadWholeFile(store);
  DeleteFileA(store.c_str());
  return bytes;
}

// The package list with LexsieveHashes after Lexsieve, and its event source, as install-hashes
// leaves them on the baseline.
MachineState WithHashesRegistered(MachineState state, const std::string &store) {
  state.packages = MultiSz("scecli\0rassfm\0Lexsieve\0LexsieveHashes\0\0"s);
  state.hashes_source = true;
  state.hashes_message_file =
      Value(REG_EXPAND_SZ, std::string("%SystemRoot%\\System32\\LexsieveHashes.dll", 41));
  state.hashes_types_supported = Value(REG_DWORD, std::string("\x07\0\0\0", 4));
  state.store = true;
  state.store_bytes = ReadWholeFile(store);
  return state;
}

// Both modules go in, whether or not HASHES is given; with it, the store is put in place and the
// second package registered, without it nothing of the second package is registered. Removal
// takes both registrations and both modules out and keeps the store, the administrator's data.
TEST_F(PackageTest, RegistersTheBreachedPasswordPackageOnlyWithAStore) {
  const Reference reference = ReferenceFor(kBaseline);
  const std::string store = BuiltStore("lexsieve store", "Summer2024\n");
  const std::string old_store = BuiltStoreBytes("Autumn2023\n");
  // A share that tests/wine/package/run serves.
  const char *share = getenv("LEXSIEVE_TEST_SHARE");
  ASSERT_NE(share, nullptr) << "LEXSIEVE_TEST_SHARE names no file share";
  const std::string shared = std::string(share) + "\\allhashes";
  ASSERT_TRUE(WriteWholeFile(shared, ReadWholeFile(store))) << shared;
  const struct {
    const char *name;
    std::string options;
    bool old_store;   // a store in place before
    bool registered;  // the store replaced, and the second package registered
    bool audit = false;  // the store put in place audit-only
  } rows[] = {
      {"without HASHES", "", false, false},
      {"without HASHES, an old store in place", "", true, false},
      {"with HASHES", " HASHES=" + Quoted(store), false, true},
      {"with HASHES, over an old store", " HASHES=" + Quoted(store), true, true},
      {"with HASHES on a file share", " HASHES=" + Quoted(shared), false, true},
      {"with HASHES and HASHESMODE=audit", " HASHES=" + Quoted(store) + " HASHESMODE=audit", true,
       true, true},
      {"with HASHES and HASHESMODE=Audit", " HASHES=" + Quoted(store) + " HASHESMODE=Audit",
       false, true, true},
      {"with HASHES and HASHESMODE=enforce", " HASHES=" + Quoted(store) + " HASHESMODE=enforce",
       false, true},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    PutBaseline(kBaseline, nullptr, row.old_store ? &old_store : nullptr);
    const InstallerRun install =
        RunInstaller("/i " + Quoted(kPackage) + " /norestart" + row.options);
    EXPECT_EQ(install.status, kRestartRequired) << LogTail(install);
    MachineState expected = reference.installed;
    expected.store = row.old_store;
    expected.store_bytes = row.old_store ? old_store : "";
    if (row.registered) expected = WithHashesRegistered(expected, store);
    // Audit-only: the store's bytes, but for its mode and the header's checksum.
    if (row.audit) SetStoreMode(reinterpret_cast<unsigned char *>(&expected.store_bytes[0]),
                                kStoreModeAudit);
    EXPECT_EQ(TakeMachineState(), expected);  // no copy of the old store left either
    EXPECT_EQ(Says(install, "Lexsieve package: LexsieveHashes registered;"), row.registered)
        << LogTail(install);
    EXPECT_EQ(Says(install, "Lexsieve package: the breached-password store is in place, "
                            "audit-only: breached passwords are logged, not refused"),
              row.audit)
        << LogTail(install);
    ExpectLinesFitThePackage(install);
    if (row.registered) {
      // What an administrator runs next: the installed module refuses a password of the store.
      const ProgramRun dry_run = RunProgram(Quoted(InstalledProgram()) + " try", "Summer2024\n");
      EXPECT_NE(dry_run.out.find("its NT hash is in " + HashStorePath()), std::string::npos)
          << dry_run.out << dry_run.err;
    }

    const InstallerRun removal = RunInstaller("/x " + Quoted(kPackage) + " /norestart");
    EXPECT_EQ(removal.status, kRestartRequired) << LogTail(removal);
    const std::string kept = expected.store_bytes;
    expected = before_;
    expected.store = !kept.empty();
    expected.store_bytes = kept;
    EXPECT_EQ(TakeMachineState(), expected);
    ExpectLinesFitThePackage(removal);
  }
  DeleteFileA(store.c_str());
  DeleteFileA(shared.c_str());
}

// HASHES naming the store in place, as a reinstallation from a script that names it may: the
// store is left as it is ("unchanged", at once), and the second package registered.
TEST_F(PackageTest, HashesNamingTheStoreInPlaceLeavesItAsItIs) {
  const Reference reference = ReferenceFor(kBaseline);
  const std::string old_store = BuiltStoreBytes("Autumn2023\n");
  for (const std::string &named : {HashStorePath(), Upper(HashStorePath())}) {
    SCOPED_TRACE(named);
    PutBaseline(kBaseline, nullptr, &old_store);
    const InstallerRun install =
        RunInstaller("/i " + Quoted(kPackage) + " /norestart HASHES=" + Quoted(named));
    EXPECT_EQ(install.status, kRestartRequired) << LogTail(install);
    EXPECT_TRUE(Says(install, "unchanged " + HashStorePath() + ": ")) << LogTail(install);
    MachineState expected = WithHashesRegistered(reference.installed, HashStorePath());
    expected.store_bytes = old_store;
    EXPECT_EQ(TakeMachineState(), expected);  // no copy of the old store left either
    const InstallerRun removal = RunInstaller("/x " + Quoted(kPackage) + " /norestart");
    EXPECT_EQ(removal.status, kRestartRequired) << LogTail(removal);
  }
}

// HASHESMODE is audit or enforce, beside HASHES: any other value, or one without a store to put
// in place, is refused before anything is changed.
TEST_F(PackageTest, AHashesModeWithoutAStoreOrOfAnotherNameIsRefused) {
  const std::string store = BuiltStore("lexsieve store", "Summer2024\n");
  const struct {
    const char *name;
    std::string options;
  } rows[] = {
      {"a misspelt mode", " HASHES=" + Quoted(store) + " HASHESMODE=audti"},
      {"audit without HASHES", " HASHESMODE=audit"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    PutBaseline(kBaseline, nullptr, nullptr);
    const MachineState before = TakeMachineState();
    const InstallerRun install =
        RunInstaller("/i " + Quoted(kPackage) + " /norestart" + row.options);
    EXPECT_TRUE(install.started && !Succeeded(install)) << "status " << install.status;
    // Stopped by its launch condition, before any action of the package ran. Windows writes the
    // condition's message to the log; wine's msiexec, in a silent installation, writes only that
    // the action failed (its return value 0, where an action that succeeds returns 1).
    EXPECT_TRUE(Says(install, "LaunchConditions. Return value 0.")) << LogTail(install);
    EXPECT_FALSE(Says(install, "RecordMachine")) << LogTail(install);
    EXPECT_EQ(TakeMachineState(), before);
    EXPECT_TRUE(InstalledProducts().empty());
  }
  DeleteFileA(store.c_str());
}

struct FailingHashesCase {
  const char *name;
  std::string hashes;      // HASHES
  std::string word_list;   // WORDLIST, or "" for none
  bool old_store;          // a store in place before
  std::string message;     // what the log must say
};

// A HASHES that update-hashes refuses, or a failure after the new store is in place: everything
// goes back, the old store byte for byte, and no copy of it is left.
// What an installation stopped a fraction of a second in leaves, put in place directly: the
// package's files and what its steps had done, and the product not registered, so that a removal
// by the package knows nothing of them. The steps are the program's own, as the package runs them.
struct LeftState {
  const char *name;
  bool files;            // the modules and the program in place
  bool lexsieve;         // lexsieve install had run
  bool hashes;           // update-hashes and install-hashes had run (a store in place)
  bool copies;           // runs stopped midway: the store's kept name, and update-hashes' and
                         // update-list's copies of a process no longer running
};

const LeftState kLeftStates[] = {
    {"files only", true, false, false, false},
    {"files and Lexsieve registered", true, true, false, false},
    {"Lexsieve registered, its files gone", false, true, false, false},
    {"both packages registered, a store in place", true, true, true, false},
    {"both registered, and the copies of steps stopped midway", true, true, true, true},
    {"the copies alone", false, false, false, true},
};

void PutLeftState(const LeftState &row, const std::string &store) {
  const std::string program = Quoted(WindowsPath(LEXSIEVE_BUILT_PROGRAM));
  CopyFileA(LEXSIEVE_BUILT_MODULE, ModulePath().c_str(), FALSE);
  CopyFileA(LEXSIEVE_BUILT_HASHES_MODULE, HashesModulePath().c_str(), FALSE);
  if (row.hashes) CopyFileA(store.c_str(), HashStorePath().c_str(), FALSE);
  if (row.lexsieve) EXPECT_EQ(RunProgram(program + " install", "").exit_code, 0u);
  if (row.hashes) EXPECT_EQ(RunProgram(program + " install-hashes", "").exit_code, 0u);
  if (!row.files) {
    DeleteFileA(ModulePath().c_str());
    DeleteFileA(HashesModulePath().c_str());
  } else {
    CreateDirectoryA(ProgramDirectory().c_str(), nullptr);
    CopyFileA(LEXSIEVE_BUILT_PROGRAM, InstalledProgram().c_str(), FALSE);
  }
  if (row.copies) {
    // Process ids that no process has: wine's, like Windows', are multiples of 4.
    WriteWholeFile(KeptStorePath(), ReadWholeFile(store));
    WriteWholeFile(HashStorePath() + ".4294967291-0.new", "a store cut short");
    WriteWholeFile(WordListPath() + ".4294967291-1.new", "a list cut short\n");
  }
}

// The copies that runs stopped midway leave beside the store and the word list.
std::string LeftCopies() {
  std::string names;
  for (const char *pattern : {"\\allhashes.*", "\\allwords.*"}) {
    WIN32_FIND_DATAA found = {};
    const HANDLE search = FindFirstFileA((SystemDirectory() + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      names += std::string(names.empty() ? "" : ", ") + found.cFileName;
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  return names;
}

// From any such state, the package installed again and then removed leaves the machine as it was
// before the stopped installation, the store aside: it is the administrator's, and a removal
// keeps it.
TEST_F(PackageTest, AnInstallationAndARemovalAfterAStoppedOneLeaveACleanMachine) {
  const std::string store = BuiltStore("lexsieve left store", "Summer2024\n");
  for (const LeftState &row : kLeftStates) {
    SCOPED_TRACE(row.name);
    PutLeftState(row, store);
    ASSERT_TRUE(InstalledProducts().empty());
    const InstallerRun install = RunInstaller("/i " + Quoted(kPackage) + " /norestart");
    EXPECT_EQ(install.status, kRestartRequired) << LogTail(install);
    ExpectLinesFitThePackage(install);
    const InstallerRun removal = RunInstaller("/x " + Quoted(kPackage) + " /norestart");
    EXPECT_EQ(removal.status, kRestartRequired) << LogTail(removal);
    MachineState expected = before_;
    if (row.hashes) {
      expected.store = true;
      expected.store_bytes = ReadWholeFile(store);
    }
    EXPECT_EQ(TakeMachineState(), expected);
    EXPECT_EQ(LeftCopies(), row.hashes ? "allhashes" : "");
    EXPECT_TRUE(InstalledProducts().empty());
    PutBaseline(kBaseline, nullptr);
  }
  DeleteFileA(store.c_str());
}

TEST_F(PackageTest, AFailingStoreRollsEverythingBack) {
  const std::string good = BuiltStore("lexsieve new store", "Winter2025\n");
  std::string damaged_bytes = ReadWholeFile(good);
  ASSERT_GT(damaged_bytes.size(), 4096u);
  damaged_bytes.back() ^= 1;  // an entry changed: the digest disagrees
  const std::string damaged = WriteScratchFile("lexsieve damaged store", damaged_bytes);
  const std::string not_a_store = WriteScratchFile("lexsieve not a store", "Summer2024\n");
  const std::string old_store = BuiltStoreBytes("Autumn2023\n");
  const std::string missing = "C:\\no such folder\\allhashes";
  const FailingHashesCase rows[] = {
      {"a store that does not exist", missing, "", false, "update-hashes: " + missing + ": "},
      {"a store that does not exist, over an old one", missing, "", true,
       "update-hashes: " + missing + ": "},
      {"a damaged store, over an old one", damaged, "", true, "update-hashes: " + damaged + ":"},
      {"a file that is not a store", not_a_store, "", false,
       "update-hashes: " + not_a_store + ":"},
      {"a good store, then a word list that does not exist, over an old store", good, missing,
       true, "lexsieve update-list failed"},
      {"a good store, then a word list that does not exist", good, missing, false,
       "lexsieve update-list failed"},
  };
  for (const FailingHashesCase &row : rows) {
    SCOPED_TRACE(row.name);
    PutBaseline(kBaseline, "old words\n", row.old_store ? &old_store : nullptr);
    const MachineState before = TakeMachineState();
    const InstallerRun install =
        RunInstaller("/i " + Quoted(kPackage) + " /norestart HASHES=" + Quoted(row.hashes) +
                     (row.word_list.empty() ? "" : " WORDLIST=" + Quoted(row.word_list)));
    EXPECT_TRUE(install.started && !Succeeded(install)) << "status " << install.status;
    EXPECT_TRUE(Says(install, row.message)) << "expected \"" << row.message << "\""
                                            << LogTail(install);
    ExpectRolledBack(install);
    EXPECT_EQ(TakeMachineState(), before);
    EXPECT_TRUE(InstalledProducts().empty());
  }
  for (const std::string &file : {good, damaged, not_a_store}) DeleteFileA(file.c_str());
}

// An upgrade keeps what was registered: the second package stays listed when it was, with its
// store, and stays out when it was not, though the newer package is run without HASHES.
TEST_F(PackageTest, AnUpgradeKeepsWhatWasRegistered) {
  const Reference reference = ReferenceFor(kBaseline);
  const std::string store = BuiltStore("lexsieve store", "Summer2024\n");
  for (bool registered : {true, false}) {
    SCOPED_TRACE(registered ? "the older package installed with HASHES" : "without HASHES");
    const InstallerRun older = RunInstaller("/i " + Quoted(kOlderPackage) + " /norestart" +
                                            (registered ? " HASHES=" + Quoted(store) : ""));
    ASSERT_EQ(older.status, kRestartRequired) << LogTail(older);
    const InstallerRun newer = RunInstaller("/i " + Quoted(kPackage) + " /norestart");
    EXPECT_EQ(newer.status, kRestartRequired) << LogTail(newer);
    EXPECT_EQ(TakeMachineState(), registered ? WithHashesRegistered(reference.installed, store)
                                             : reference.installed);
    EXPECT_EQ(InstalledProducts(),
              std::vector<std::string>{PackageProperty(kPackage, "ProductCode")});
    ASSERT_EQ(RunInstaller("/x " + Quoted(kPackage) + " /norestart").status, kRestartRequired);
    PutBaseline(kBaseline, nullptr);
  }
  DeleteFileA(store.c_str());
}

#ifdef LEXSIEVE_X86_PACKAGE
// On 64-bit Windows the LSA loads only 64-bit modules: the x86 package refuses to install there.
TEST_F(PackageTest, TheX86PackageRefuses64BitWindows) {
  const InstallerRun install =
      RunInstaller("/i " + Quoted(WindowsPath(LEXSIEVE_X86_PACKAGE)) + " /norestart");
  EXPECT_TRUE(install.started && !Succeeded(install)) << "status " << install.status;
  EXPECT_EQ(TakeMachineState(), before_);
}
#endif

}  // namespace
