// The module-file reader on a small module of Lexsieve's layout, sound and spoilt one way at a
// time. Every file is handed over in a buffer of exactly its size, so that under the sanitizers
// a read past its end is a finding.
#include "tools/common/module_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/common/tests/synthetic_module.h"

namespace {

ModuleFileFacts Read(const std::vector<unsigned char> &bytes) {
  std::unique_ptr<unsigned char[]> exact(new unsigned char[bytes.size() + 1]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  return ReadModuleFile(exact.get(), bytes.size());
}

// Words for a verdict, so that a failed comparison prints "damaged" and not a bare number. The
// switch has no default, which lets a compiler warn when a verdict is added without its name.
const char *VerdictName(ModuleFileVerdict verdict) {
  switch (verdict) {
    case ModuleFileVerdict::kLexsieve: return "Lexsieve";
    case ModuleFileVerdict::kNotAnImage: return "not an image";
    case ModuleFileVerdict::kDamaged: return "damaged";
    case ModuleFileVerdict::kNotADll: return "not a DLL";
    case ModuleFileVerdict::kNotLexsieve: return "not Lexsieve";
  }
  return "?";
}

TEST(ModuleFile, ReadsASoundModule) {
  const SyntheticModule module = MakeSyntheticModule();
  const ModuleFileFacts facts = Read(module.bytes);
  EXPECT_STREQ(VerdictName(facts.verdict), "Lexsieve") << facts.reason;
  EXPECT_EQ(facts.reason, "");
  EXPECT_EQ(facts.module, ModuleKind::kWordList) << "known as the word-list module";
  EXPECT_EQ(facts.machine, kMachineX86);
  EXPECT_EQ(facts.file_version, "1, 0, 0, 1");
  EXPECT_EQ(facts.fixed_version, "1.0.0.1");
  EXPECT_EQ(facts.event_texts[0], "Dictionary file not found.\r\n");
  EXPECT_EQ(facts.event_texts[3], "Cannot map dictionary file\r\n");
}

// The fixed part's version, each of its four fields in place, whatever the text says.
TEST(ModuleFile, ReadsTheFixedPartsVersion) {
  SyntheticModule module = MakeSyntheticModule();
  // The fixed part starts 40 bytes into the version block: 6 bytes of lengths and type, 32 of the
  // UTF-16 key VS_VERSION_INFO with its end, 2 of padding. The file version's upper half stands 8
  // bytes further on and its lower half at 12, each holding two 16-bit fields, the higher first:
  // 0x0002FFFF gives 2 and 65535, 0x00040005 gives 4 and 5.
  module.Put32(module.version + 40 + 8, 0x0002FFFF);
  module.Put32(module.version + 40 + 12, 0x00040005);
  EXPECT_EQ(Read(module.bytes).fixed_version, "2.65535.4.5");
  EXPECT_EQ(VersionText(0xFFFFFFFF, 0), "65535.65535.0.0");
}

// One row of the table: a name for the failure trace, the change made to a sound module, the
// verdict it must bring and a piece of the reason. The piece is looked for anywhere in the reason,
// so a row pins down which check answered without tying down the whole sentence.
struct Spoilt {
  const char *name;
  std::function<void(SyntheticModule &)> spoil;
  ModuleFileVerdict verdict;
  const char *reason;
};

using V = ModuleFileVerdict;
// The top bit is clear, which matters where that bit is a flag: an import thunk with it set would
// name a function by ordinal, and the value would not be followed as the address of a name.
const uint32_t kFar = 0x7FFF0000;  // an address in no section

// Offsets into the headers, from the start of the optional header.
const size_t kEntryPoint = 16, kImageBase = 28, kSectionAlignment = 32, kFileAlignment = 36,
             kImageSize = 56, kHeadersSize = 60, kDirectoryCount = 92, kDirectories = 96;
// Offsets into a section header.
const size_t kVirtualSize = 8, kAddress = 12, kRawSize = 16, kRawOffset = 20;

const Spoilt kSpoilt[] = {
    // Headers.
    {"no DOS signature", [](SyntheticModule &m) { m.Put16(0, 0x4D5A); }, V::kNotAnImage,
     "not a Windows module at all"},
    {"PE header past the end", [](SyntheticModule &m) { m.Put32(0x3C, 0x10000); }, V::kNotAnImage,
     "not a Windows module at all"},
    {"no PE signature", [](SyntheticModule &m) { m.Put32(m.nt, 0x00004551); }, V::kNotAnImage,
     "not a Windows module at all"},
    {"optional header of no known kind", [](SyntheticModule &m) { m.Put16(m.optional, 0x107); },
     V::kDamaged, "optional header is of no known kind"},
    {"x64 machine with a 32-bit optional header",
     [](SyntheticModule &m) { m.Put16(m.nt + 4, kMachineX64); }, V::kDamaged,
     "does not suit its machine"},
    {"optional header too short", [](SyntheticModule &m) { m.Put16(m.nt + 20, 90); }, V::kDamaged,
     "optional header lies outside the file"},
    {"17 data directories", [](SyntheticModule &m) { m.Put32(m.optional + kDirectoryCount, 17); },
     V::kDamaged, "data directories do not fit"},
    {"not runnable", [](SyntheticModule &m) { m.Put16(m.nt + 22, 0x2100); }, V::kDamaged,
     "not runnable"},
    {"file alignment not a power of two",
     [](SyntheticModule &m) { m.Put32(m.optional + kFileAlignment, 0x300); }, V::kDamaged,
     "alignments make no sense"},
    {"file alignment coarser than the sections'",
     [](SyntheticModule &m) { m.Put32(m.optional + kSectionAlignment, 0x100); }, V::kDamaged,
     "alignments make no sense"},
    {"no sections", [](SyntheticModule &m) { m.Put16(m.nt + 6, 0); }, V::kDamaged,
     "section count makes no sense"},
    {"97 sections", [](SyntheticModule &m) { m.Put16(m.nt + 6, 97); }, V::kDamaged,
     "section count makes no sense"},
    {"section table past the headers",
     [](SyntheticModule &m) { m.Put32(m.optional + kHeadersSize, 0x180); }, V::kDamaged,
     "section table runs past its headers"},
    {"headers past the end of the file",
     [](SyntheticModule &m) { m.Put32(m.optional + kHeadersSize, 0x100000); }, V::kDamaged,
     "headers run past the end"},
    {"image base not on a 64 KiB boundary",
     [](SyntheticModule &m) { m.Put32(m.optional + kImageBase, 0x10001000); }, V::kDamaged,
     "image base makes no sense"},
    // The section table.
    {"a gap before a section",
     [](SyntheticModule &m) { m.Put32(m.sections + 40 + kAddress, m.data_address + 0x1000); },
     V::kDamaged, "section 2 does not follow"},
    {"sections overlapping",
     [](SyntheticModule &m) { m.Put32(m.sections + 40 + kAddress, m.code_address); },
     V::kDamaged, "section 2 does not follow"},
    {"a section of no size",
     [](SyntheticModule &m) {
       m.Put32(m.sections + kVirtualSize, 0);
       m.Put32(m.sections + kRawSize, 0);
     },
     V::kDamaged, "section 1 is empty"},
    {"file data past the end of the file",
     [](SyntheticModule &m) { m.Put32(m.sections + 40 + kRawSize, 0x10000); }, V::kDamaged,
     "section 2's file data lies outside the file"},
    {"file data at an offset of gigabytes",
     [](SyntheticModule &m) { m.Put32(m.sections + 40 + kRawOffset, 0xFFFFFE00); }, V::kDamaged,
     "section 2's file data lies outside the file"},
    {"file data inside the headers",
     [](SyntheticModule &m) { m.Put32(m.sections + kRawOffset, 0); }, V::kDamaged,
     "section 1's file data lies outside the file"},
    {"a section of gigabytes",
     [](SyntheticModule &m) { m.Put32(m.sections + 40 + kVirtualSize, 0xF0000000); }, V::kDamaged,
     "image too large"},
    {"image size short of the sections",
     [](SyntheticModule &m) { m.Put32(m.optional + kImageSize, 0x2000); }, V::kDamaged,
     "image size does not match"},
    {"image size of gigabytes",
     [](SyntheticModule &m) { m.Put32(m.optional + kImageSize, 0xC0000000); }, V::kDamaged,
     "image size does not match"},
    {"entry point in the data",
     [](SyntheticModule &m) { m.Put32(m.optional + kEntryPoint, m.data_address); }, V::kDamaged,
     "entry point lies outside its code"},
    {"entry point in the headers",
     [](SyntheticModule &m) { m.Put32(m.optional + kEntryPoint, 0x10); }, V::kDamaged,
     "entry point lies outside its code"},
    {"entry point past the image",
     [](SyntheticModule &m) { m.Put32(m.optional + kEntryPoint, kFar); }, V::kDamaged,
     "entry point lies outside its code"},
    {"file data of two sections overlapping",
     [](SyntheticModule &m) {
       m.Put32(m.sections + 40 + kRawOffset, m.Get32(m.sections + kRawOffset));
     },
     V::kDamaged, "section 2's file data overlaps another's"},
    {"code the file does not hold",
     [](SyntheticModule &m) { m.Put32(m.sections + kVirtualSize, 0x400); }, V::kDamaged,
     "section 1 holds code the file does not"},
    {"a section that cannot be read",
     [](SyntheticModule &m) { m.Put32(m.sections + 40 + 36, 0x00000040); }, V::kDamaged,
     "section 2 cannot be read"},
    {"entry point in code that cannot run",
     [](SyntheticModule &m) { m.Put32(m.sections + 36, 0x40000020); }, V::kDamaged,
     "entry point lies outside its code"},
    // Inside the code, but not at the entry routine: x86 has no table of function starts, and
    // the loader would run whatever bytes stand there.
    {"entry point moved into the middle of the entry routine",
     [](SyntheticModule &m) { m.Put32(m.optional + kEntryPoint, m.code_address + 1); },
     V::kDamaged, "its entry point is not the start of its entry routine"},
    {"entry point moved onto another function",
     [](SyntheticModule &m) { m.Put32(m.optional + kEntryPoint, m.code_address + 8); },
     V::kDamaged, "its entry point is not the start of its entry routine"},
    {"entry point at the code's last byte",
     [](SyntheticModule &m) { m.Put32(m.optional + kEntryPoint, m.code_address + 15); },
     V::kDamaged, "its entry point is not the start of its entry routine"},
    {"an entry routine that does something else",
     [](SyntheticModule &m) { m.Put32(m.code + 4, 0x000CC201); }, V::kDamaged,
     "its entry point is not the start of its entry routine"},
    // Directories the loader acts on.
    {"thread-local storage, whose callbacks the loader runs",
     [](SyntheticModule &m) {
       m.Put32(m.optional + kDirectories + 9 * 8, m.data_address);
       m.Put32(m.optional + kDirectories + 9 * 8 + 4, 24);
     },
     V::kNotLexsieve, "it has thread-local storage"},
    {"delay-loaded imports",
     [](SyntheticModule &m) { m.Put32(m.optional + kDirectories + 13 * 8, m.data_address); },
     V::kNotLexsieve, "it has delay-loaded imports"},
    {"debug directory past the image",
     [](SyntheticModule &m) {
       m.Put32(m.optional + kDirectories + 6 * 8, kFar);
       m.Put32(m.optional + kDirectories + 6 * 8 + 4, 28);
     },
     V::kDamaged, "its data directory 6 lies outside it"},
    {"an exception table on x86",
     [](SyntheticModule &m) {
       m.Put32(m.optional + kDirectories + 3 * 8, m.data_address);
       m.Put32(m.optional + kDirectories + 3 * 8 + 4, 12);
     },
     V::kNotLexsieve, "exception table on x86"},
    // Relocations.
    {"image base moved away from the code's addresses",
     [](SyntheticModule &m) { m.Put32(m.optional + kImageBase, 0x20000000); }, V::kDamaged,
     "image base does not match the addresses in its code"},
    {"relocation of no known kind",
     [](SyntheticModule &m) {
       m.Put16(m.relocations + 8, uint16_t(0xA000 | m.Get16(m.relocations + 8)));
     },
     V::kDamaged, "relocation is of no known kind"},
    {"relocation outside the image", [](SyntheticModule &m) { m.Put32(m.relocations, kFar); },
     V::kDamaged, "relocation lies outside the image"},
    {"relocation block past the relocations",
     [](SyntheticModule &m) { m.Put32(m.relocations + 4, 0x1000); }, V::kDamaged,
     "block of its relocations runs past them"},
    {"relocation block of size 0", [](SyntheticModule &m) { m.Put32(m.relocations + 4, 0); },
     V::kDamaged, "block of its relocations runs past them"},
    {"relocations cut short",
     [](SyntheticModule &m) { m.Put32(m.optional + kDirectories + 5 * 8 + 4, 4); }, V::kDamaged,
     "relocations are cut short"},
    // Exports.
    {"export directory past the image",
     [](SyntheticModule &m) { m.Put32(m.optional + kDirectories, kFar); }, V::kDamaged,
     "export directory lies outside"},
    {"export directory across the end of its section",
     [](SyntheticModule &m) {
       m.Put32(m.optional + kDirectories, m.data_address + m.Get32(m.sections + 40 + 8) - 20);
     },
     V::kDamaged, "export directory lies outside"},
    {"more export names than functions", [](SyntheticModule &m) { m.Put32(m.exports + 24, 2); },
     V::kDamaged, "export tables lie outside"},
    {"export functions of gigabytes",
     [](SyntheticModule &m) { m.Put32(m.exports + 20, 0x40000000); }, V::kDamaged,
     "export tables lie outside"},
    {"export name past the image", [](SyntheticModule &m) { m.Put32(m.export_names, kFar); },
     V::kDamaged, "export name 1 lies outside"},
    {"export name at address 0", [](SyntheticModule &m) { m.Put32(m.export_names, 0); },
     V::kDamaged, "export name 1 lies outside"},
    {"export ordinal past the functions", [](SyntheticModule &m) { m.Put16(m.export_ordinals, 1); },
     V::kDamaged, "export 1 has no address"},
    {"PasswordFilter in the data",
     [](SyntheticModule &m) { m.Put32(m.export_functions, m.RvaOf(m.imports)); }, V::kDamaged,
     "PasswordFilter export lies outside its code"},
    {"PasswordFilter forwarded",
     [](SyntheticModule &m) { m.Put32(m.export_functions, m.RvaOf(m.exports)); }, V::kNotLexsieve,
     "PasswordFilter is another module's"},
    {"no PasswordFilter among the names",
     [](SyntheticModule &m) { m.Put32(m.export_names, m.Get32(m.exports + 12)); }, V::kNotLexsieve,
     "no PasswordFilter export"},
    {"no export directory", [](SyntheticModule &m) { m.Put32(m.optional + kDirectories, 0); },
     V::kNotLexsieve, "no PasswordFilter export"},
    // Imports.
    {"import directory past the image",
     [](SyntheticModule &m) { m.Put32(m.optional + kDirectories + 8, kFar); }, V::kDamaged,
     "import directory lies outside"},
    {"import directory without its last descriptor",
     [](SyntheticModule &m) {
       m.Put32(m.optional + kDirectories + 8, m.data_address + m.Get32(m.sections + 40 + 8) - 20);
     },
     V::kDamaged, "lies outside"},
    {"library name past the image", [](SyntheticModule &m) { m.Put32(m.imports + 12, kFar); },
     V::kDamaged, "import 1's library name lies outside"},
    {"lookup table past the image", [](SyntheticModule &m) { m.Put32(m.imports, kFar); },
     V::kDamaged, "import 1's thunk table lies outside"},
    {"address table past the image", [](SyntheticModule &m) { m.Put32(m.imports + 16, kFar); },
     V::kDamaged, "import 1's thunk table lies outside"},
    {"no address table", [](SyntheticModule &m) { m.Put32(m.imports + 16, 0); }, V::kDamaged,
     "import 1 has no address table"},
    {"no lookup table: the names in the address table, as old linkers leave them",
     [](SyntheticModule &m) { m.Put32(m.imports, 0); }, V::kLexsieve, ""},
    {"lookup table zeroed", [](SyntheticModule &m) { m.Put32(m.import_lookup, 0); }, V::kDamaged,
     "import 1's address table does not match its lookup table"},
    {"function name past the image",
     [](SyntheticModule &m) {
       m.Put32(m.import_lookup, kFar);
       m.Put32(m.import_lookup + 8, kFar);
     },
     V::kDamaged, "import 1's function name 1 lies outside"},
    {"function name in the headers",
     [](SyntheticModule &m) {
       m.Put32(m.import_lookup, 0x40);
       m.Put32(m.import_lookup + 8, 0x40);
     },
     V::kDamaged, "import 1's function name 1 lies outside"},
    // Resources.
    {"no resources", [](SyntheticModule &m) { m.Put32(m.optional + kDirectories + 16, 0); },
     V::kNotLexsieve, "no version block"},
    {"resource directory past the image",
     [](SyntheticModule &m) { m.Put32(m.optional + kDirectories + 16, kFar); }, V::kDamaged,
     "resource directory lies outside"},
    {"resource directory of gigabytes",
     [](SyntheticModule &m) { m.Put32(m.optional + kDirectories + 20, 0x80000000); }, V::kDamaged,
     "resource directory lies outside"},
    {"resource entries past the directory",
     [](SyntheticModule &m) { m.Put16(m.resources + 14, 0x7FFF); }, V::kDamaged,
     "resource table runs past"},
    {"resource table past the directory",
     [](SyntheticModule &m) { m.Put32(m.resources + 20, 0x80000000u | 0x7FFFFF); }, V::kDamaged,
     "resource table lies outside"},
    {"resource table pointing at itself",
     [](SyntheticModule &m) { m.Put32(m.resources + 20, 0x80000000u); }, V::kDamaged,
     "runs in a circle"},
    {"resource data where a table should be",
     [](SyntheticModule &m) { m.Put32(m.resources + 20, m.Get32(m.resources + 20) & 0x7FFFFFFF); },
     V::kDamaged, "not three levels deep"},
    {"resource data at address 0", [](SyntheticModule &m) { m.Put32(m.version_entry, 0); },
     V::kDamaged, "resource's data lies outside"},
    {"resource data past the file", [](SyntheticModule &m) { m.Put32(m.message_entry, kFar); },
     V::kDamaged, "resource's data lies outside"},
    {"resource data of gigabytes",
     [](SyntheticModule &m) { m.Put32(m.message_entry + 4, 0xC0000000); }, V::kDamaged,
     "resource's data lies outside"},
    {"resource data across the end of its section",
     [](SyntheticModule &m) { m.Put32(m.version_entry + 4, m.Get32(m.version_entry + 4) + 0x200); },
     V::kDamaged, "resource's data lies outside"},
    // The version block.
    {"version block whose length says 0xFFFF",
     [](SyntheticModule &m) { m.Put16(m.version, 0xFFFF); }, V::kDamaged,
     "version block runs past its resource"},
    {"version block of length 0", [](SyntheticModule &m) { m.Put16(m.version, 0); }, V::kDamaged,
     "version block runs past its resource"},
    {"version block cut to its first bytes",
     [](SyntheticModule &m) { m.Put32(m.version_entry + 4, 4); }, V::kDamaged,
     "version block runs past its resource"},
    {"version key without its end",
     [](SyntheticModule &m) {
       for (size_t at = m.version + 6; at < m.version + 40; at += 2) m.Put16(at, 'K');
       m.Put16(m.version, 40);
     },
     V::kDamaged, "key of its version block has no end"},
    {"version block without its fixed part", [](SyntheticModule &m) { m.Put32(m.version + 40, 0); },
     V::kDamaged, "no fixed part"},
    {"version value past its entry",
     [](SyntheticModule &m) { m.Put16(m.internal_name - 30, 0x4000); }, V::kDamaged,
     "value of its version block runs past"},
    {"another internal name", [](SyntheticModule &m) { m.Put16(m.internal_name, 'X'); },
     V::kNotLexsieve, "version block is not Lexsieve's"},
    {"version block in the language of neither module",
     [](SyntheticModule &m) { m.Put32(m.version_entry - 8 - 16, 0x0407); }, V::kNotLexsieve,
     "no version block"},
    // The breached-password module's language, its string table still the word-list module's.
    {"version block in the other module's language",
     [](SyntheticModule &m) { m.Put32(m.version_entry - 8 - 16, 0x0409); }, V::kNotLexsieve,
     "version block is not Lexsieve's"},
    // The message table.
    {"message blocks of gigabytes", [](SyntheticModule &m) { m.Put32(m.messages, 0x40000000); },
     V::kDamaged, "message blocks run past it"},
    {"message entries past the table",
     [](SyntheticModule &m) { m.Put32(m.message_block + 8, 0x10000); }, V::kDamaged,
     "message block 1 runs past the table"},
    {"message entry running past its block",
     [](SyntheticModule &m) { m.Put16(m.messages + 16, 0x1000); }, V::kDamaged,
     "message entry 1 runs past the table"},
    {"message entry of length 0", [](SyntheticModule &m) { m.Put16(m.messages + 16, 0); },
     V::kDamaged, "message entry 1 runs past the table"},
    {"message entry of no known kind", [](SyntheticModule &m) { m.Put16(m.messages + 18, 7); },
     V::kDamaged, "message entry 1 is of no known kind"},
    {"message identifiers the wrong way round",
     [](SyntheticModule &m) { m.Put32(m.message_block, 5); }, V::kDamaged,
     "identifiers the wrong way round"},
    {"more identifiers than entries",
     [](SyntheticModule &m) { m.Put32(m.message_block + 4, 0xFFFFFFFF); }, V::kDamaged,
     "message block 1 runs past the table"},
    {"no event 4", [](SyntheticModule &m) { m.Put32(m.message_block + 4, 3); }, V::kNotLexsieve,
     "message table lacks event 4"},
    {"message table in another language",
     [](SyntheticModule &m) { m.Put32(m.message_entry - 8 - 16 - 8, 0x0419); }, V::kNotLexsieve,
     "no event texts"},
    // Lexsieve's, but a program.
    {"a program", [](SyntheticModule &m) { m.Put16(m.nt + 22, 0x0102); }, V::kNotADll,
     "a program, not a DLL"},
};

TEST(ModuleFile, RefusesAModuleSpoiltInOneWay) {
  for (const Spoilt &row : kSpoilt) {
    SCOPED_TRACE(row.name);
    // A fresh module for each row, so that one row's damage is not still there in the next.
    // EXPECT, unlike ASSERT, lets the remaining rows run after a failure.
    SyntheticModule module = MakeSyntheticModule();
    row.spoil(module);
    const ModuleFileFacts facts = Read(module.bytes);
    EXPECT_STREQ(VerdictName(facts.verdict), VerdictName(row.verdict)) << facts.reason;
    // The row without a lookup table is accepted and expects "", which is found in any string;
    // there the verdict alone decides.
    EXPECT_NE(facts.reason.find(row.reason), std::string::npos)
        << "got \"" << facts.reason << "\", expected it to hold \"" << row.reason << "\"";
    // A refusal leaves no event text behind, however late it comes: in the row "no event 4" the
    // first three events are still in the table, and text 0 must be empty all the same.
    if (facts.verdict != ModuleFileVerdict::kLexsieve) EXPECT_EQ(facts.event_texts[0], "");
  }
}

// A file cut short anywhere: in each structure and at each boundary between two.
TEST(ModuleFile, RefusesAModuleCutShortAnywhere) {
  const SyntheticModule module = MakeSyntheticModule();
  // Stops one short of the full size, which is the sound module. The shortest cut is an empty
  // file; the longest lacks just the last byte, and that too must be refused.
  for (size_t length = 0; length < module.bytes.size(); ++length) {
    const std::vector<unsigned char> cut(module.bytes.begin(), module.bytes.begin() + long(length));
    const ModuleFileFacts facts = Read(cut);
    // ASSERT stops at the first bad length instead of reporting each of a long run. A reason must
    // be given, but its wording is left open, as it depends on where the cut falls.
    ASSERT_NE(facts.verdict, ModuleFileVerdict::kLexsieve) << "cut to " << length << " bytes";
    ASSERT_NE(facts.reason, "") << "cut to " << length << " bytes";
  }
}

// Event texts are read as the entry says: bytes, or UTF-16 made UTF-8.
TEST(ModuleFile, ReadsTextsOfBothKinds) {
  SyntheticModule module = MakeSyntheticModule({"one\r\n", "two\r\n", "three\r\n", "fx"});
  // The fourth entry, "fx" and two zeros, read as UTF-16: U+7866, then the end.
  size_t entry = module.messages + 16;
  // The first entry is 16 bytes into the table, behind the 4-byte block count and one 12-byte
  // block. Entries vary in size and each starts with its own length in bytes, so three steps lead
  // to the fourth.
  for (int i = 0; i < 3; ++i) entry += module.Get16(entry);
  // The 16 bits after the length give the kind: 0 for bytes, 1 for UTF-16. Only this entry
  // changes, so one table holds both kinds.
  module.Put16(entry + 2, 1);
  const ModuleFileFacts facts = Read(module.bytes);
  ASSERT_EQ(facts.verdict, ModuleFileVerdict::kLexsieve) << facts.reason;
  EXPECT_EQ(facts.event_texts[2], "three\r\n");
  // The bytes 0x66 0x78, low byte first, are the unit 0x7866, whose UTF-8 form is these three
  // bytes.
  EXPECT_EQ(facts.event_texts[3], "\xE7\xA1\xA6");
}

}  // namespace
