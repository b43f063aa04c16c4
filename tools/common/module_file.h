// A module file read as bytes, before any system call sees them: the DOS and PE headers, the
// section table, the export, import and resource directories, the version block and the message
// table. Every structure, and every entry inside one, must lie inside the file and inside the
// section that holds it; every count is bounded by the bytes that would hold it. A file that
// passes is one the system's loader and resource calls can take without reading outside it.
//
// Platform-free: the layouts are read field by field, little-endian, with no Windows header, so
// the same code is unit-tested and fuzzed natively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the bytes are, most serious finding first: a file is a Lexsieve module only when no check
// of any kind failed.
enum class ModuleFileVerdict {
  kLexsieve,     // a sound DLL with the version block, message table and exports of one of
                 // Lexsieve's two modules (which one: ModuleFileFacts::module)
  kNotAnImage,   // no DOS header, or no PE header behind it
  kDamaged,      // a header, table, directory or resource that does not hold up
  kNotADll,      // a sound image, but a program
  kNotLexsieve,  // a sound DLL that lacks something of Lexsieve's
};

// Lexsieve's two modules, each known by its version block: Lexsieve.dll, which screens with the
// word list, and LexsieveHashes.dll, which screens with the breached-password store.
enum class ModuleKind {
  kWordList,
  kHashes,
};

// The event identifiers whose texts are read, 1 to kModuleEventCount: 1 to kCommonEventCount, the
// unusable list or store, which every Lexsieve module has, and the breached-password package's
// events of its store in use and of a breached password.
constexpr uint32_t kCommonEventCount = 4;
constexpr uint32_t kModuleEventCount = 8;

struct ModuleFileFacts {
  ModuleFileVerdict verdict = ModuleFileVerdict::kNotAnImage;
  // Why the file is not a Lexsieve module, as a phrase ("its message table lacks event 3");
  // empty for kLexsieve.
  std::string reason;
  ModuleKind module = ModuleKind::kWordList;  // which one, for kLexsieve
  uint16_t machine = 0;       // the file header's machine; 0 when there is no PE header
  std::string file_version;   // the version block's "FileVersion", UTF-8, when it was read
  std::string fixed_version;  // its fixed part's file version ("1.0.0.1"), when it was read
  // The message table's texts of events 1 to kModuleEventCount, line ends kept: an entry of bytes
  // (as the module's are) as it is, a UTF-16 entry in UTF-8; empty where the table has none.
  // Filled for kLexsieve.
  std::string event_texts[kModuleEventCount];
};

// Checks size bytes of a whole module file. Reads nothing outside [bytes, bytes + size).
ModuleFileFacts ReadModuleFile(const unsigned char *bytes, size_t size);

// A version of a block's fixed part, from its two halves: "1.0.0.1".
std::string VersionText(uint32_t most_significant, uint32_t least_significant);

// Machine values of the PE file header that the tools name.
constexpr uint16_t kMachineX86 = 0x014C;
constexpr uint16_t kMachineX64 = 0x8664;
constexpr uint16_t kMachineArm64 = 0xAA64;
const char *MachineName(uint16_t machine);
