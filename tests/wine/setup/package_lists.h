// The table of "Notification Packages" values that install and uninstall are tried on, with what
// the module's commands make of each: shared by the tests of the commands and of the program,
// which must leave the registry as the commands do.
#pragma once

#include <optional>
#include <string>

#include "tests/wine/setup/setup_registry.h"

using namespace std::string_literals;

// A well-formed list of the given size: one entry, then one long entry of 'x'.
inline std::string ListOfSize(size_t size) {
  return "scecli\0"s + std::string(size - 9, 'x') + "\0\0"s;
}

enum SourceState { kNoSource, kStaleSource };

// The event-source key as a row starts from: absent, or left with values of an older install.
inline void PutSource(SourceState state) {
  DeleteKey(kEventSourceKeyPath);
  if (state == kNoSource) return;
  WriteValue(kEventSourceKeyPath, "EventMessageFile", Value(REG_SZ, "C:\\old\\path.dll\0"s));
  WriteValue(kEventSourceKeyPath, "TypesSupported", Value(REG_DWORD, "\x07\0\0\0"s));
}

// Where lexsieve install or uninstall leaves a row otherwise than the command does: the program
// reads the list whole, however long, leaves one that already names Lexsieve as it is, and has
// nothing to take out of one that does not.
struct ProgramOutcome {
  const char *warning;  // of the step that failed, with its code; null when the verb is done
  RegistryValue after;
};

struct ListCase {
  const char *name;
  RegistryValue before;
  SourceState source;
  const char *install_warning;  // null when install succeeds
  RegistryValue after_install;
  const char *uninstall_warning;
  RegistryValue after_uninstall;
  std::optional<ProgramOutcome> program_install = std::nullopt;
  std::optional<ProgramOutcome> program_uninstall = std::nullopt;
};

// A well-formed list of the given size that names Lexsieve.
inline std::string ListedOfSize(size_t size) {
  return "scecli\0Lexsieve\0"s + std::string(size - 18, 'x') + "\0\0"s;
}

inline const char kListTooLong[] = "Error installing notification entry (234)";
inline const char kNoSourceToRemove[] = "Error removing event log entry (2)";
inline const char kNotAListToAdd[] = "Error installing notification entry (13)";
inline const char kNotAListToRemove[] = "Error removing notification entry (13)";

inline const ListCase kLists[] = {
    {"no value", Absent(), kNoSource, nullptr, MultiSz("Lexsieve\0\0"s), nullptr,
     MultiSz("\0"s)},
    {"one entry", MultiSz("scecli\0\0"s), kNoSource, nullptr,
     MultiSz("scecli\0Lexsieve\0\0"s), nullptr, MultiSz("scecli\0\0"s)},
    {"several entries, an event source with stale values",
     MultiSz("scecli\0rassfm\0kdcsvc\0\0"s), kStaleSource, nullptr,
     MultiSz("scecli\0rassfm\0kdcsvc\0Lexsieve\0\0"s), nullptr,
     MultiSz("scecli\0rassfm\0kdcsvc\0\0"s)},
    {"listed in another letter case", MultiSz("scecli\0LEXSIEVE\0\0"s), kNoSource, nullptr,
     MultiSz("scecli\0LEXSIEVE\0\0"s), nullptr, MultiSz("scecli\0\0"s)},
    // The LSA loads a package for each entry that names it: uninstall takes out every one.
    {"listed twice", MultiSz("Lexsieve\0scecli\0lexsieve\0\0"s), kNoSource, nullptr,
     MultiSz("Lexsieve\0scecli\0lexsieve\0\0"s), nullptr, MultiSz("scecli\0\0"s)},
    {"listed three times, the last without its zero byte",
     MultiSz("LEXSIEVE\0Lexsieve\0scecli\0lexsieve"s), kNoSource, nullptr,
     MultiSz("LEXSIEVE\0Lexsieve\0scecli\0lexsieve\0"s), nullptr, MultiSz("scecli\0"s),
     ProgramOutcome{nullptr, MultiSz("LEXSIEVE\0Lexsieve\0scecli\0lexsieve"s)}},
    {"LexsieveHashes listed twice", MultiSz("LexsieveHashes\0scecli\0LEXSIEVEHASHES\0\0"s),
     kNoSource, nullptr, MultiSz("LexsieveHashes\0scecli\0LEXSIEVEHASHES\0Lexsieve\0\0"s),
     nullptr, MultiSz("LexsieveHashes\0scecli\0LEXSIEVEHASHES\0\0"s)},
    {"245 bytes, room left", MultiSz(ListOfSize(245)), kNoSource, nullptr,
     MultiSz(ListOfSize(245).substr(0, 244) + "Lexsieve\0\0"s), nullptr,
     MultiSz(ListOfSize(245))},
    // The list fills the buffer: install fails and writes nothing; uninstall finds no name and
    // no event source.
    {"255 bytes, no room left", MultiSz(ListOfSize(255)), kNoSource, kListTooLong,
     MultiSz(ListOfSize(255)), kNoSourceToRemove, MultiSz(ListOfSize(255))},
    {"300 bytes, more than the buffer", MultiSz(ListOfSize(300)), kNoSource, kListTooLong,
     MultiSz(ListOfSize(300)), "Error removing notification entry (234)",
     MultiSz(ListOfSize(300)), std::nullopt,
     ProgramOutcome{nullptr, MultiSz(ListOfSize(300))}},
    // Nothing to add: the program is done and registers the event source; the module's buffer
    // cannot hold the list, and its commands fail as for any list that long, as the program's
    // uninstall does, which takes the name out only where the commands could.
    {"300 bytes, already listed", MultiSz(ListedOfSize(300)), kNoSource, kListTooLong,
     MultiSz(ListedOfSize(300)), "Error removing notification entry (234)",
     MultiSz(ListedOfSize(300)), ProgramOutcome{nullptr, MultiSz(ListedOfSize(300))},
     ProgramOutcome{"Error removing notification entry (234)", MultiSz(ListedOfSize(300))}},
    // Values as scripts write them, counting one zero byte or none: every entry stays.
    {"no final empty string", MultiSz("scecli\0"s), kNoSource, nullptr,
     MultiSz("scecli\0Lexsieve\0\0"s), nullptr, MultiSz("scecli\0\0"s)},
    {"no zero byte at all", MultiSz("scecli"), kNoSource, nullptr,
     MultiSz("scecli\0Lexsieve\0\0"s), nullptr, MultiSz("scecli\0\0"s)},
    {"0 bytes", MultiSz(""), kNoSource, nullptr, MultiSz("Lexsieve\0\0"s), nullptr,
     MultiSz("\0"s)},
    // Written back unchanged, RegSetValueExA counts the zero byte after it in the buffer as the
    // entry's own (Windows does so too).
    {"listed last, without its zero byte", MultiSz("scecli\0Lexsieve"s), kNoSource, nullptr,
     MultiSz("scecli\0Lexsieve\0"s), nullptr, MultiSz("scecli\0"s),
     ProgramOutcome{nullptr, MultiSz("scecli\0Lexsieve"s)}},
    {"an empty string inside the value", MultiSz("scecli\0\0rassfm\0\0"s), kNoSource, nullptr,
     MultiSz("scecli\0Lexsieve\0\0rassfm\0\0"s), nullptr, MultiSz("scecli\0\0rassfm\0\0"s)},
    // The type is not examined: the list is written back as REG_MULTI_SZ.
    {"a REG_SZ value", Value(REG_SZ, "scecli\0"s), kNoSource, nullptr,
     MultiSz("scecli\0Lexsieve\0\0"s), nullptr, MultiSz("scecli\0\0"s)},
    // A value of another type comes as it is stored: a list of names in it is mended as above;
    // anything else is left as it is, and the step fails with ERROR_INVALID_DATA.
    {"a list of names in a REG_BINARY value", Value(REG_BINARY, "scecli\0rassfm\0\0"s),
     kNoSource, nullptr, MultiSz("scecli\0rassfm\0Lexsieve\0\0"s), nullptr,
     MultiSz("scecli\0rassfm\0\0"s)},
    {"a REG_BINARY value of 0 bytes", Value(REG_BINARY, ""), kNoSource, nullptr,
     MultiSz("Lexsieve\0\0"s), nullptr, MultiSz("\0"s)},
    {"a list of names in a REG_NONE value", Value(REG_NONE, "scecli\0\0"s), kNoSource, nullptr,
     MultiSz("scecli\0Lexsieve\0\0"s), nullptr, MultiSz("scecli\0\0"s)},
    {"UTF-16 text in a REG_BINARY value", Value(REG_BINARY, Utf16Of("scecli\0rassfm\0\0"s)),
     kNoSource, kNotAListToAdd, Value(REG_BINARY, Utf16Of("scecli\0rassfm\0\0"s)),
     kNotAListToRemove, Value(REG_BINARY, Utf16Of("scecli\0rassfm\0\0"s))},
    {"UTF-16 text of one name in a REG_BINARY value", Value(REG_BINARY, Utf16Of("scecli\0\0"s)),
     kNoSource, kNotAListToAdd, Value(REG_BINARY, Utf16Of("scecli\0\0"s)),
     kNotAListToRemove, Value(REG_BINARY, Utf16Of("scecli\0\0"s))},
    {"UTF-16 text beyond ASCII in a REG_NONE value",
     Value(REG_NONE, Utf16Of("scecli\0pkg\xD0\x96\0\0"s)), kNoSource, kNotAListToAdd,
     Value(REG_NONE, Utf16Of("scecli\0pkg\xD0\x96\0\0"s)), kNotAListToRemove,
     Value(REG_NONE, Utf16Of("scecli\0pkg\xD0\x96\0\0"s))},
    {"bytes that are not names in a REG_BINARY value", Value(REG_BINARY, "scecli\0\x01\x02\0\0"s),
     kNoSource, kNotAListToAdd, Value(REG_BINARY, "scecli\0\x01\x02\0\0"s), kNotAListToRemove,
     Value(REG_BINARY, "scecli\0\x01\x02\0\0"s)},
    {"a REG_DWORD value", Value(REG_DWORD, "\x01\0\0\0"s), kNoSource, kNotAListToAdd,
     Value(REG_DWORD, "\x01\0\0\0"s), kNotAListToRemove, Value(REG_DWORD, "\x01\0\0\0"s)},
    // A number is no list, whatever its bytes spell: 0x4C is the bytes of "L".
    {"a REG_DWORD value of 0x4C", Value(REG_DWORD, "L\0\0\0"s), kNoSource, kNotAListToAdd,
     Value(REG_DWORD, "L\0\0\0"s), kNotAListToRemove, Value(REG_DWORD, "L\0\0\0"s)},
    {"a REG_QWORD value whose bytes spell a list", Value(REG_QWORD, "scecli\0\0"s), kNoSource,
     kNotAListToAdd, Value(REG_QWORD, "scecli\0\0"s), kNotAListToRemove,
     Value(REG_QWORD, "scecli\0\0"s)},
    {"a REG_DWORD_BIG_ENDIAN value whose bytes name Lexsieve's first letters",
     Value(REG_DWORD_BIG_ENDIAN, "Lex\0"s), kNoSource, kNotAListToAdd,
     Value(REG_DWORD_BIG_ENDIAN, "Lex\0"s), kNotAListToRemove,
     Value(REG_DWORD_BIG_ENDIAN, "Lex\0"s)},
};

// Lists with entries beyond ASCII, in UTF-8 here and as UTF-16 in the registry. The commands read
// them through the ANSI calls, 1252 in the tests, and edit only a list that page carries exactly;
// the program reads and writes them as stored, and keeps every entry.
struct StoredListCase {
  const char *name;
  std::string before;           // in the list layout
  const char *install_warning;  // the commands', or null when they edit the list
};

inline const StoredListCase kStoredLists[] = {
    {"a letter the code page lacks", "scecli\0pkg\xD0\x96\0\0"s, kNotAListToAdd},
    {"a letter the code page shows in a look-alike", "pkg\xC4\x81\0rassfm\0\0"s, kNotAListToAdd},
    {"a character outside the basic plane", "pkg\xF0\x9F\x98\x80\0\0"s, kNotAListToAdd},
    {"a letter the code page holds", "pkg\xC3\xA9\0\0"s, nullptr},
};

// Writes the row's list as it is stored, with no event source; the value written.
inline RegistryValue PutStoredList(const StoredListCase &row) {
  const RegistryValue value = MultiSz(Utf16Of(row.before));
  WriteStoredValue(kLsaKeyPath, kPackagesValueName, value);
  PutSource(kNoSource);
  return value;
}

// A well-formed list with the package's name added last.
inline std::string WithPackage(const std::string &list, const std::string &package) {
  return list.substr(0, list.size() - 1) + package + "\0\0"s;
}
inline std::string WithLexsieve(const std::string &list) { return WithPackage(list, "Lexsieve"); }
