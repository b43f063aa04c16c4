// The table of "Notification Packages" values that install and uninstall are tried on, with what
// the module's commands make of each: shared by the tests of the commands and of the program,
// which must leave the registry as the commands do.
#pragma once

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

struct ListCase {
  const char *name;
  RegistryValue before;
  SourceState source;
  const char *install_warning;  // null when install succeeds
  RegistryValue after_install;
  const char *uninstall_warning;
  RegistryValue after_uninstall;
};

inline const char kListTooLong[] = "Error installing notification entry (234)";
inline const char kNoSourceToRemove[] = "Error removing event log entry (2)";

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
    {"listed twice", MultiSz("Lexsieve\0scecli\0lexsieve\0\0"s), kNoSource, nullptr,
     MultiSz("Lexsieve\0scecli\0lexsieve\0\0"s), nullptr, MultiSz("scecli\0lexsieve\0\0"s)},
    {"245 bytes, room left", MultiSz(ListOfSize(245)), kNoSource, nullptr,
     MultiSz(ListOfSize(245).substr(0, 244) + "Lexsieve\0\0"s), nullptr,
     MultiSz(ListOfSize(245))},
    // The list fills the buffer: install fails and writes nothing; uninstall finds no name and
    // no event source.
    {"255 bytes, no room left", MultiSz(ListOfSize(255)), kNoSource, kListTooLong,
     MultiSz(ListOfSize(255)), kNoSourceToRemove, MultiSz(ListOfSize(255))},
    {"300 bytes, more than the buffer", MultiSz(ListOfSize(300)), kNoSource, kListTooLong,
     MultiSz(ListOfSize(300)), "Error removing notification entry (234)",
     MultiSz(ListOfSize(300))},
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
     MultiSz("scecli\0Lexsieve\0"s), nullptr, MultiSz("scecli\0"s)},
    {"an empty string inside the value", MultiSz("scecli\0\0rassfm\0\0"s), kNoSource, nullptr,
     MultiSz("scecli\0Lexsieve\0\0rassfm\0\0"s), nullptr, MultiSz("scecli\0\0rassfm\0\0"s)},
    // The type is not examined: the list is written back as REG_MULTI_SZ.
    {"a REG_SZ value", Value(REG_SZ, "scecli\0"s), kNoSource, nullptr,
     MultiSz("scecli\0Lexsieve\0\0"s), nullptr, MultiSz("scecli\0\0"s)},
};
