// lexsieve install and uninstall against the module's rundll32 commands: on every package list
// of the commands' own table, the program leaves the registry byte for byte as the command does,
// and reports each step with its code. install refuses to register a module the LSA could not
// load.
#include <gtest/gtest.h>

#include <string>

#include "tests/wine/program/lexsieve_program.h"
#include "tests/wine/program/package_setup.h"
#include "tests/wine/setup/box_recorder.h"
#include "tests/wine/setup/package_lists.h"
#include "tests/wine/setup/setup_fixture.h"
#include "tests/wine/support/files.h"
#include "tests/wine/support/module_under_test.h"
#include "tools/common/owners.h"

namespace {

void PutSetupState(const SetupState &state) {
  WriteValue(kLsaKeyPath, kPackagesValueName, state.packages);
  DeleteKey(kEventSourceKeyPath);
  if (!state.lexsieve.key) return;
  WriteValue(kEventSourceKeyPath, "EventMessageFile", state.lexsieve.message_file);
  WriteValue(kEventSourceKeyPath, "TypesSupported", state.lexsieve.types_supported);
}

// The command run through the module's export, its boxes answered; the state it leaves.
SetupState AfterCommand(const char *command, HWND owner, const SetupState &from) {
  PutSetupState(from);
  BoxRecorder boxes(LexsieveModule());
  EXPECT_TRUE(boxes.installed());
  RunCommand(command, owner);
  return ReadSetupState();
}

// The same from lexsieve.exe; the state it leaves.
SetupState AfterProgram(const char *verb, const SetupState &from, ProgramRun *run) {
  PutSetupState(from);
  *run = RunLexsieve(verb);
  return ReadSetupState();
}

class ProgramSetup : public SetupTest {};

// Where a row says the program parts from the command: the list it leaves, with the event source
// registered when install is done, and gone when uninstall is.
SetupState ProgramState(const ProgramOutcome &outcome, const SetupState &from, bool installing) {
  SetupState state = from;
  state.packages = outcome.after;
  if (outcome.warning != nullptr) return state;
  state.lexsieve =
      installing ? Registered(ExpectedMessageFile(), ExpectedTypesSupported()) : Unregistered();
  return state;
}

TEST_F(ProgramSetup, InstallAndUninstallLeaveTheRegistryAsTheCommandsDo) {
  for (const ListCase &row : kLists) {
    SCOPED_TRACE(row.name);
    saved_.Restore();
    WriteValue(kLsaKeyPath, kPackagesValueName, row.before);
    PutSource(row.source);
    const SetupState before = ReadSetupState();

    ProgramRun run;
    const SetupState installed = AfterCommand("install", owner(), before);
    const SetupState program_installed =
        row.program_install ? ProgramState(*row.program_install, before, true) : installed;
    const char *install_warning =
        row.program_install ? row.program_install->warning : row.install_warning;
    EXPECT_EQ(AfterProgram("install", before, &run), program_installed) << "after install";
    EXPECT_EQ(run.exit_code, install_warning == nullptr ? 0u : 1u) << run.out << run.err;
    if (install_warning == nullptr) {
      EXPECT_NE(run.out.find("ok: Lexsieve listed in Notification Packages"), std::string::npos);
      EXPECT_NE(run.out.find("ok: event source Verbwarden registered"), std::string::npos);
      EXPECT_NE(run.out.find("restart the machine"), std::string::npos) << run.out;
    } else {
      EXPECT_NE(run.out.find(std::string("error: ") + install_warning), std::string::npos)
          << "the failed step's line, with its code: " << run.out;
      EXPECT_NE(run.err.find("install failed"), std::string::npos) << run.err;
    }

    const SetupState uninstalled = AfterCommand("uninstall", owner(), installed);
    const SetupState program_uninstalled =
        row.program_uninstall ? ProgramState(*row.program_uninstall, installed, false)
                              : uninstalled;
    const char *uninstall_warning =
        row.program_uninstall ? row.program_uninstall->warning : row.uninstall_warning;
    EXPECT_EQ(AfterProgram("uninstall", installed, &run), program_uninstalled)
        << "after uninstall";
    // An event source that is not there is what uninstall is asked for: done, not failed.
    const bool done =
        uninstall_warning == nullptr || std::string(uninstall_warning) == kNoSourceToRemove;
    EXPECT_EQ(run.exit_code, done ? 0u : 1u) << run.out << run.err;
    if (!done) {
      EXPECT_NE(run.out.find(std::string("error: ") + uninstall_warning), std::string::npos)
          << run.out;
    }
  }
}

// Each verb run twice: the second run finds its work done, changes nothing and succeeds.
TEST_F(ProgramSetup, RunningAVerbAgainIsHarmless) {
  ExpectEachVerbHarmlessAgain("install", "uninstall", kEventSourceKeyPath);
}

// A value that is not a list of names is left as it is stored, and the failed step's line says
// what the value is and holds, and what to do.
struct RefusedValueCase {
  const char *name;
  RegistryValue value;
  std::string holds;  // as the line says it
};

TEST_F(ProgramSetup, AValueThatIsNotAListIsNamedAndLeftAsItIs) {
  const RefusedValueCase rows[] = {
      {"UTF-16 text in a REG_BINARY value", Value(REG_BINARY, Utf16Of("scecli\0rassfm\0\0"s)),
       "is REG_BINARY and holds 30 bytes that read as UTF-16 text (\"scecli\", \"rassfm\")"},
      {"UTF-16 text beyond ASCII in a REG_NONE value",
       Value(REG_NONE, Utf16Of("pkg\xD0\x96\0\0"s)),
       "is REG_NONE and holds 12 bytes that read as UTF-16 text (\"pkg?\")"},
      {"bytes that are not names", Value(REG_BINARY, "scecli\0\x01\x02\0\0"s),
       "is REG_BINARY and holds 11 bytes that do not read as a list of package names "
       "(73 63 65 63 6C 69 00 01 02 00 00)"},
      // Its bytes spell "L", but a number is never read as a list.
      {"a REG_DWORD of 0x4C", Value(REG_DWORD, "L\0\0\0"s),
       "is REG_DWORD, a type that no list of names is written as, and holds 4 bytes "
       "(4C 00 00 00)"},
      {"a REG_QWORD whose bytes spell a list", Value(REG_QWORD, "scecli\0\0"s),
       "is REG_QWORD, a type that no list of names is written as, and holds 8 bytes "
       "(73 63 65 63 6C 69 00 00)"},
  };
  for (const RefusedValueCase &row : rows) {
    for (const char *verb : {"install", "uninstall"}) {
      SCOPED_TRACE(std::string(row.name) + ", " + verb);
      saved_.Restore();
      WriteStoredValue(kLsaKeyPath, kPackagesValueName, row.value);
      PutSource(kNoSource);
      if (std::string(verb) == "uninstall") PutInstalledSource();
      const SetupState before = ReadSetupState();
      const ProgramRun run = RunLexsieve(verb);
      EXPECT_EQ(run.exit_code, 1u) << run.out << run.err;
      EXPECT_EQ(ReadStoredValue(kLsaKeyPath, kPackagesValueName), row.value) << "as stored";
      EXPECT_EQ(ReadSetupState(), before) << "nothing changed";
      const std::string line =
          std::string("error: ") + (verb == std::string("install") ? kNotAListToAdd
                                                                   : kNotAListToRemove) +
          ": \"Notification Packages\" under HKLM\\SYSTEM\\CurrentControlSet\\Control\\Lsa " +
          row.holds + "; setup edits only a list of names, and changed nothing. Rewrite it as a " +
          "REG_MULTI_SZ of the packages it should list, then run lexsieve " + verb + " again\n";
      EXPECT_NE(run.out.find(line), std::string::npos) << "expected the line\n" << line << run.out;
      EXPECT_EQ(run.out.find("ok: event source"), std::string::npos) << "the source is not touched";
    }
  }
}

// The list is read and written as it is stored, in UTF-16: an entry outside the ANSI code page
// stays as it was.
TEST_F(ProgramSetup, EntriesOutsideTheAnsiCodePageStayAsTheyWere) {
  ExpectStoredListsKept(saved_, "install", "uninstall", "Lexsieve", kEventSourceKeyPath);
}

// A subkey under the event source's key keeps RegDeleteKey from deleting it, with error 5 as if
// rights were missing: the line names the subkey and does not send the administrator for rights.
class EventSourceSubkey {
 public:
  explicit EventSourceSubkey(const std::string &path)
      : path_(std::string(kEventSourceKeyPath) + "\\" + path) {
    UniqueKey key;
    created_ = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                               nullptr, key.put(), nullptr) == ERROR_SUCCESS;
    if (!created_) key.release();
  }
  ~EventSourceSubkey() {
    const std::string first =
        path_.substr(0, path_.find('\\', std::string(kEventSourceKeyPath).size() + 1));
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, first.c_str());
  }
  bool created() const { return created_; }

 private:
  std::string path_;
  bool created_;
};

TEST_F(ProgramSetup, UninstallNamesASubkeyInTheWayOfTheEventSource) {
  struct SubkeyCase {
    const char *path;  // under the event source's key
    const char *named;
  };
  const SubkeyCase rows[] = {{"Custom", "Custom"}, {"Layers\\Deeper", "Layers"}};
  for (const SubkeyCase &row : rows) {
    SCOPED_TRACE(row.path);
    saved_.Restore();
    WriteValue(kLsaKeyPath, kPackagesValueName, MultiSz("scecli\0Lexsieve\0\0"s));
    PutSource(kNoSource);
    PutInstalledSource();
    EventSourceSubkey subkey(row.path);
    ASSERT_TRUE(subkey.created());
    SetupState expected = ReadSetupState();
    expected.packages = MultiSz("scecli\0\0"s);  // the first step's work stays

    const ProgramRun run = RunLexsieve("uninstall");
    EXPECT_EQ(run.exit_code, 1u) << run.out << run.err;
    EXPECT_EQ(ReadSetupState(), expected);
    const std::string line =
        std::string("error: Error removing event log entry (5): the key HKLM\\") +
        kEventSourceKeyPath + " holds a subkey, " + row.named +
        ", and setup deletes only a key that holds none; nothing of Lexsieve's is in it: see what "
        "put it there, delete it by hand, then run lexsieve uninstall again\n";
    EXPECT_NE(run.out.find(line), std::string::npos) << "expected the line\n" << line << run.out;
    EXPECT_EQ(run.out.find("administrator"), std::string::npos) << run.out;
  }
}

// The module in the system directory replaced for one test, and put back after it. A loaded
// module can be renamed, though not deleted: the test process keeps its own copy loaded.
class ReplacedModule {
 public:
  ReplacedModule() : aside_(ModulePath() + ".aside") {
    moved_ = MoveFileExA(ModulePath().c_str(), aside_.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  }
  ~ReplacedModule() {
    DeleteFileA(ModulePath().c_str());
    MoveFileExA(aside_.c_str(), ModulePath().c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  bool moved() const { return moved_; }

 private:
  std::string aside_;
  bool moved_;
};

const ModuleCase kUnloadableModules[] = {
    {"missing", nullptr, "not found"},
    // The other build of the same sources, which ./dev build makes beside this one.
    {"of the other processor", [] { return ReadWholeFile(LEXSIEVE_OTHER_MODULE); },
     std::string("wrong architecture: the module is built for ") + kOtherMachine + ", not " +
         kOwnMachine},
    {"a program", [] { return ReadWholeFile(LEXSIEVE_PROGRAM); }, "not a Lexsieve module"},
    {"not a module", [] { return std::string("MZ but nothing more"); }, "not a Lexsieve module"},
    // A DLL of the right processor that is not Lexsieve's: wine's own version.dll.
    {"another DLL", [] { return ReadWholeFile(SystemDirectory() + "\\version.dll"); },
     "not a Lexsieve module"},
};

TEST_F(ProgramSetup, InstallRefusesAModuleTheLsaCannotLoad) {
  WriteValue(kLsaKeyPath, kPackagesValueName, MultiSz("scecli\0\0"s));
  PutSource(kNoSource);
  const SetupState before = ReadSetupState();
  for (const ModuleCase &row : kUnloadableModules) {
    SCOPED_TRACE(row.name);
    ReplacedModule replaced;
    ASSERT_TRUE(replaced.moved()) << "cannot move " << ModulePath() << " aside";
    if (row.bytes != nullptr) {
      ASSERT_TRUE(WriteWholeFile(ModulePath(), row.bytes())) << ModulePath();
    }
    ExpectModuleRefused(RunLexsieve("install"), "install", ModulePath(), "Lexsieve.dll",
                        row.problem, before);
  }
}

}  // namespace
