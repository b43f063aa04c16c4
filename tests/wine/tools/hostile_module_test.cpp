// lexsieve try given module files an attacker could leave on a share: copies of the built module
// spoilt in one way each, and a DLL of someone else's that carries Lexsieve's resources. Each
// is refused with the documented exit status and a reason, and none of its code runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/wine/support/files.h"
#include "tests/wine/support/program_run.h"
#include "tests/wine/tools/module_layout.h"
#include "tools/common/module_gate.h"
#include "tools/common/owners.h"

namespace {

// Compared exactly, because a crash also gives a nonzero exit code, such as 0xC0000005 for an
// access violation.
const DWORD kTrouble = 2;

// Both paths are quoted, so that a space in either does not split the argument.
std::string Try(const std::string &module) {
  return std::string("\"") + LEXSIEVE_PROGRAM + "\" try \"" + module + "\"";
}

// Reads the module anew at each call, so a caller may spoil its copy freely. The check is an
// EXPECT because gtest's ASSERT macros need a function that returns void.
ModuleLayout BuiltModule() {
  ModuleLayout layout;
  EXPECT_TRUE(ReadModuleLayout(LEXSIEVE_BUILT_MODULE, &layout)) << LEXSIEVE_BUILT_MODULE;
  return layout;
}

// One way to spoil a module: spoil edits the layout's bytes in place, and reason is the text that
// must follow the path and kDamaged. With one fault to a row, the reason shows which check caught
// it.
struct Hostile {
  const char *name;
  std::function<void(ModuleLayout &)> spoil;
  const char *reason;  // what the program says after the path
};

const DWORD kFar = 0x7FFF0000;  // an address in no section

const char kDamaged[] = ": not a Lexsieve module: damaged: ";

// An entry point inside the code that does not start the entry routine: on x64 the exception
// table already shows it starts no function; on x86, which has no such table, the entry routine's
// own bytes do.
#if defined(__x86_64__)
const char kEntryMoved[] = "its entry point is not the start of a function";
#else
const char kEntryMoved[] = "its entry point is not the start of its entry routine";
#endif

std::vector<Hostile> HostileRows() {
  return {
      // The faults seen before the file was read as data.
      {"a message entry whose length runs past its block",
       [](ModuleLayout &m) { m.At<WORD>(m.messages + m.At<DWORD>(m.messages + 12)) = 0x7000; },
       "its message entry 1 runs past the table"},
      {"a resource data address of 0",
       [](ModuleLayout &m) { m.At<IMAGE_RESOURCE_DATA_ENTRY>(m.version_entry).OffsetToData = 0; },
       "a resource's data lies outside it"},
      {"a resource data address beyond the file",
       [](ModuleLayout &m) {
         m.At<IMAGE_RESOURCE_DATA_ENTRY>(m.message_entry).OffsetToData = kFar;
       },
       "a resource's data lies outside it"},
      {"a version block whose length says 0xFFFF",
       [](ModuleLayout &m) { m.At<WORD>(m.version) = 0xFFFF; },
       "its version block runs past its resource"},
      {"a resource size in the gigabytes",
       [](ModuleLayout &m) { m.At<IMAGE_RESOURCE_DATA_ENTRY>(m.message_entry).Size = 0xC0000000; },
       "a resource's data lies outside it"},
      {"a zeroed import lookup table",
       [](ModuleLayout &m) { m.At<ULONG_PTR>(m.import_lookup) = 0; },
       "its import 1's address table does not match its lookup table"},
      {"an entry point outside the code",
       [](ModuleLayout &m) { m.Headers().OptionalHeader.AddressOfEntryPoint = kFar; },
       "its entry point lies outside its code"},
      {"an entry point in the headers",
       [](ModuleLayout &m) { m.Headers().OptionalHeader.AddressOfEntryPoint = 0x40; },
       "its entry point lies outside its code"},
      {"an entry point one byte into the entry routine",
       [](ModuleLayout &m) { m.Headers().OptionalHeader.AddressOfEntryPoint += 1; }, kEntryMoved},
      {"an entry point moved into the middle of the code",
       [](ModuleLayout &m) {
         m.Headers().OptionalHeader.AddressOfEntryPoint =
             m.Section(0).VirtualAddress + (m.Section(0).Misc.VirtualSize / 2 | 1);
       },
       kEntryMoved},
      {"an image size short of the sections",
       [](ModuleLayout &m) { m.Headers().OptionalHeader.SizeOfImage = 0x1000; },
       "its image size does not match its sections"},
      {"an image size in the gigabytes",
       [](ModuleLayout &m) { m.Headers().OptionalHeader.SizeOfImage = 0xC0000000; },
       "its image size does not match its sections"},
      {"a section count of 0", [](ModuleLayout &m) { m.Headers().FileHeader.NumberOfSections = 0; },
       "its section count makes no sense"},
      {"a section table past the headers",
       [](ModuleLayout &m) { m.Headers().FileHeader.NumberOfSections = 90; },
       "its section table runs past its headers"},
      {"sections overlapping",
       [](ModuleLayout &m) { m.Section(1).VirtualAddress = m.Section(0).VirtualAddress; },
       "section 2 does not follow the one before it"},
      {"a section's file data past the end of the file",
       [](ModuleLayout &m) { m.Section(1).SizeOfRawData = 0x100000; },
       "section 2's file data lies outside the file"},
      {"an alignment that is not a power of two",
       [](ModuleLayout &m) { m.Headers().OptionalHeader.FileAlignment = 0x300; },
       "its section and file alignments make no sense"},
      {"a machine its optional header does not suit",
       [](ModuleLayout &m) {
         m.Headers().FileHeader.Machine = m.Headers().FileHeader.Machine == IMAGE_FILE_MACHINE_I386
                                              ? IMAGE_FILE_MACHINE_AMD64
                                              : IMAGE_FILE_MACHINE_I386;
       },
       "its optional header does not suit its machine"},
      {"an export name table past the image",
       [](ModuleLayout &m) { m.At<IMAGE_EXPORT_DIRECTORY>(m.exports).AddressOfNames = kFar; },
       "its export tables lie outside it"},
      {"PasswordFilter's address outside the code",
       [](ModuleLayout &m) { m.At<DWORD>(m.export_functions) = kFar; },
       "its PasswordFilter export lies outside its code"},
      {"an import library name past the image",
       [](ModuleLayout &m) { m.At<IMAGE_IMPORT_DESCRIPTOR>(m.imports).Name = kFar; },
       "its import 1's library name lies outside it"},
      {"a resource table pointing at itself",
       [](ModuleLayout &m) {
         m.At<IMAGE_RESOURCE_DIRECTORY_ENTRY>(m.resources + sizeof(IMAGE_RESOURCE_DIRECTORY))
             .OffsetToData = 0x80000000u;
       },
       "the resource tree runs in a circle"},
      {"resource entries past the resource directory",
       [](ModuleLayout &m) {
         m.At<IMAGE_RESOURCE_DIRECTORY>(m.resources).NumberOfIdEntries = 0x7FFF;
       },
       "a resource table runs past the resource directory"},
      {"message blocks in the billions",
       [](ModuleLayout &m) { m.At<DWORD>(m.messages) = 0x40000000; },
       "its message blocks run past it"},
  };
}

TEST(HostileModules, AreRefusedWithAReasonBeforeAnyOfTheirCodeRuns) {
  for (const Hostile &row : HostileRows()) {
    SCOPED_TRACE(row.name);
    // A new copy for each row, so that no fault carries over into the next.
    ModuleLayout module = BuiltModule();
    row.spoil(module);
    const std::string path = WriteScratchFile("hostile.dll", module.bytes);
    const ProgramRun run = RunProgram(Try(path), "winter\n");
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exit_code, kTrouble) << "the program did not end by its own account:\n"
                                       << run.err;
    EXPECT_EQ(run.out, "") << "a verdict from a refused module";
    // The path is part of the expected text, so the line must speak of this very file; other text
    // may stand around it.
    EXPECT_NE(run.err.find(path + kDamaged + row.reason), std::string::npos)
        << "got: " << run.err << "expected: " << path << kDamaged << row.reason;
    DeleteFileA(path.c_str());
  }
}

// The module cut short at the start, the middle and the end of each structure.
TEST(HostileModules, CutShortAtAnyStructureAreRefused) {
  ModuleLayout module = BuiltModule();
  // In order: an empty file, the DOS signature alone, a DOS header that points past the end, the
  // PE signature without a file header, a file header without an optional header, no section
  // table, one section header, and whole headers with no section data.
  std::vector<size_t> lengths = {0,
                                 2,
                                 sizeof(IMAGE_DOS_HEADER),
                                 module.nt + 4,
                                 module.nt + 4 + sizeof(IMAGE_FILE_HEADER),
                                 module.sections,
                                 module.sections + sizeof(IMAGE_SECTION_HEADER),
                                 module.headers_size};
  for (WORD i = 0; i < module.section_count; ++i) {
    const IMAGE_SECTION_HEADER &section = module.Section(i);
    // A section without file data has nothing to cut. With size and pointer both 0, the last
    // length below would wrap to 0xFFFFFFFF, and substr would return the whole, unspoilt module.
    if (section.SizeOfRawData == 0) continue;
    // For a section of 0x200 bytes at 0x400 the cuts fall at 0x401, 0x500 and 0x5FF: one byte of
    // it, half of it, all but its last byte.
    lengths.push_back(section.PointerToRawData + 1);
    lengths.push_back(section.PointerToRawData + section.SizeOfRawData / 2);
    lengths.push_back(section.PointerToRawData + section.SizeOfRawData - 1);
  }
  // Cut exactly where the structure starts, and again 6 bytes into it, so that its first fields
  // are there and the rest is not.
  for (size_t at : {module.exports, module.imports, module.resources, module.version_entry,
                    module.version, module.messages}) {
    lengths.push_back(at);
    lengths.push_back(at + 6);
  }
  for (size_t length : lengths) {
    SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
    const std::string path = WriteScratchFile("cut.dll", module.bytes.substr(0, length));
    const ProgramRun run = RunProgram(Try(path), "winter\n");
    EXPECT_EQ(run.exit_code, kTrouble) << run.err;
    EXPECT_EQ(run.out, "");
    // Just the common start of the message is expected, since the place of the cut decides which
    // check speaks first.
    EXPECT_NE(run.err.find(path + ": not a Lexsieve module: "), std::string::npos) << run.err;
    DeleteFileA(path.c_str());
  }
}

// Without a lookup table the loader reads the import names from the address table, and the
// module loads; the replacement of its event-log imports then finds nothing to replace, rather
// than taking the DOS header for one.
TEST(HostileModules, WithoutALookupTableAreRefusedOnceLoaded) {
  ModuleLayout module = BuiltModule();
  for (size_t at = module.imports;; at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    IMAGE_IMPORT_DESCRIPTOR &import = module.At<IMAGE_IMPORT_DESCRIPTOR>(at);
    if (import.Name == 0) break;
    import.OriginalFirstThunk = 0;
  }
  const std::string path = WriteScratchFile("no-lookup.dll", module.bytes);
  const RemovedAtEnd removed{path};
  const ProgramRun run = RunProgram(Try(path), "winter\n");
  EXPECT_EQ(run.exit_code, kTrouble) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(path + ": not a Lexsieve module: it does not report through the event "
                                "log"),
            std::string::npos)
      << run.err;
}

// Must build the same path as the foreign module's entry routine does: the temporary folder and
// this name. The program started by the test inherits this process's environment, so its marker
// would land in the same folder.
std::string MarkerPath() {
  char directory[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, directory);
  return std::string(directory) + "lexsieve-foreign-entry-ran";
}

bool Exists(const std::string &path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(HostileModules, AForeignDllWithLexsievesResourcesNeverRuns) {
  const std::string path = WriteScratchFile("foreign.dll", ReadWholeFile(LEXSIEVE_FOREIGN_MODULE));
  const RemovedAtEnd removed{path};
  const std::string marker = MarkerPath();
  // Positive control: loaded, its entry routine leaves the marker.
  DeleteFileA(marker.c_str());
  {
    const UniqueModule loaded(LoadLibraryA(path.c_str()));
    ASSERT_TRUE(loaded) << "error " << GetLastError();
  }
  ASSERT_TRUE(Exists(marker)) << "the foreign module's entry routine leaves no marker";
  DeleteFileA(marker.c_str());

  const ProgramRun run = RunProgram(Try(path), "winter\n");
  EXPECT_EQ(run.exit_code, kTrouble) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find(path + ": not a Lexsieve module: no PasswordFilter export"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(Exists(marker)) << "the refused module's entry routine ran";
}

// Widens byte by byte, which is right for ASCII alone; a temporary folder with other characters in
// its path would come out wrong.
std::wstring Wide(const std::string &ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// From the first read until the loader has mapped it, the checked file can be neither replaced,
// renamed, written nor deleted: what was checked is what is loaded.
TEST(HostileModules, TheCheckedFileCannotBeSwappedBeforeItIsLoaded) {
  const std::string path = WriteScratchFile("held.dll", ReadWholeFile(LEXSIEVE_BUILT_MODULE));
  const std::string other = WriteScratchFile("other.dll", ReadWholeFile(LEXSIEVE_FOREIGN_MODULE));
  const std::string aside = path + ".aside";
  auto replace = [&] {
    return MoveFileExA(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  };
  auto rename = [&] { return MoveFileA(path.c_str(), aside.c_str()) != 0; };
  auto write = [&] {
    const UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
    return bool(file);
  };
  auto remove = [&] { return DeleteFileA(path.c_str()) != 0; };

  ModuleCheck check = CheckModuleFile(Wide(path));
  ASSERT_EQ(int(check.verdict), int(ModuleVerdict::kUsable)) << check.reason;
  ASSERT_TRUE(check.file);
  EXPECT_FALSE(replace()) << "another file took the checked one's place";
  EXPECT_FALSE(rename()) << "the checked file was moved away";
  EXPECT_FALSE(write()) << "the checked file was opened for writing";
  EXPECT_FALSE(remove()) << "the checked file was deleted";

  {
    DWORD error = 0;
    const UniqueModule module = LoadCheckedModule(Wide(path), &check, &error);
    ASSERT_TRUE(module) << "error " << error;
    EXPECT_FALSE(check.file) << "the file is held past the load";
    EXPECT_NE(GetProcAddress(module.get(), "PasswordFilter"), nullptr) << "not the checked module";
  }
  DeleteFileA(path.c_str());

  // Positive control: the same swap, once nothing holds the file, succeeds.
  const std::string unheld = WriteScratchFile("unheld.dll", ReadWholeFile(LEXSIEVE_BUILT_MODULE));
  const RemovedAtEnd removed{other, unheld};
  EXPECT_TRUE(MoveFileExA(other.c_str(), unheld.c_str(), MOVEFILE_REPLACE_EXISTING))
      << "error " << GetLastError();
}

// A module in a folder whose name the ANSI code page cannot spell.
TEST(HostileModules, AModuleUnderAPathOutsideTheAnsiCodePageIsLoaded) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring folder = std::wstring(temp) + L"\x041B\x0435\x043A\x0441\x0438\x0432";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  const std::wstring module = folder + L"\\Lexsieve.dll";
  const std::string bytes = ReadWholeFile(LEXSIEVE_BUILT_MODULE);
  {
    const UniqueFile file(CreateFileW(module.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr));
  }
  // The program is started in that folder and given the module's name alone: the path it
  // makes of it holds the characters the ANSI calls would turn into '?'.
  wchar_t previous[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, previous);
  ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
  const ProgramRun run = RunProgram(Try("Lexsieve.dll"), "");
  SetCurrentDirectoryW(previous);
  EXPECT_EQ(run.exit_code, 0u) << run.err;
  // Loaded and held without a complaint; with no password given, the one line that says so.
  EXPECT_EQ(run.err, "lexsieve try: no password on standard input: nothing screened\n");
  DeleteFileW(module.c_str());
  RemoveDirectoryW(folder.c_str());
}

}  // namespace
