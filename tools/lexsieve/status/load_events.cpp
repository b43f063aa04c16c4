/*
 * Turns raw event log records into a finding about whether the LSA failed to load the package.
 * ParseEventRecords cuts the bytes into records, checking lengths and offsets before it follows
 * them; FindLoadFailure picks the latest matching failure, and LoadEventCheck words it with the
 * help of ExplainLoadError. Names and codes are searched for in the event's strings, whatever
 * their order.
 */
#include "tools/lexsieve/status/load_events.h"


namespace {

// The size of the fixed fields of an EVENTLOGRECORD; the source name begins right after them.
const size_t kFixedPart = 56;

// Put together byte by byte, lowest first, so the record need not be aligned: 39 42 00 00 gives
// 16953.
uint32_t Dword(const unsigned char *at) {
  return at[0] | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}

unsigned Word(const unsigned char *at) { return at[0] | (unsigned(at[1]) << 8); }

// The zero-terminated UTF-16 string at record[offset], within record[0, end); false when it
// runs to the end without its zero. *next is the offset after its zero.
bool StringAt(const unsigned char *record, size_t offset, size_t end, std::string *text,
              size_t *next) {
  text->clear();
  // Both bytes of a unit must lie before end, so an odd byte left over is never read as half a
  // character.
  for (size_t at = offset; at + 1 < end; at += 2) {
    const unsigned unit = Word(record + at);
    if (unit == 0) {
      *next = at + 2;
      return true;
    }
    *text += unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?';
  }
  return false;
}

// Folds ASCII letters only, so the result does not depend on the locale.
unsigned char Folded(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 0x20) : byte;
}

bool EqualNoCase(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

// "Lexsieve", "Lexsieve.dll", or a path whose last part is one of them.
bool NamesPackage(const std::string &text, const PackageNames &names) {
  const size_t slash = text.find_last_of("\\/");
  const std::string last = slash == std::string::npos ? text : text.substr(slash + 1);
  return EqualNoCase(last, names.package) || EqualNoCase(last, names.module_file);
}

// A code written as "193", "0xC1" or "%%193".
bool CodeOf(const std::string &text, uint32_t *code) {
  // "%%193" starts at 2 and grows through 1 and 19 to 193; "0xC1" gives 12 * 16 + 1, also 193.
  size_t at = text.compare(0, 2, "%%") == 0 ? 2 : 0;
  // Requires something after the "0x"; a bare "0x" is taken as decimal and fails at the x.
  const bool hex = text.size() > at + 2 && text[at] == '0' && (text[at + 1] | 0x20) == 'x';
  if (hex) at += 2;
  // Ten digits are enough for 4294967295 and cannot overflow the 64-bit value, even in
  // hexadecimal, where they fill 40 bits.
  if (at >= text.size() || text.size() - at > 10) return false;
  uint64_t value = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = unsigned(c - '0');
    } else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
      digit = unsigned((c | 0x20) - 'a' + 10);
    } else {
      return false;
    }
    value = value * (hex ? 16 : 10) + digit;
  }
  if (value > 0xFFFFFFFFu) return false;
  *code = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

bool ParseEventRecords(const unsigned char *bytes, size_t size, std::vector<EventRecord> *records) {
  size_t at = 0;
  while (at < size) {
    const size_t left = size - at;
    // 60 bytes is the least a record can take: the fixed part and the length repeated at its end.
    // It also makes the read of the first length stay inside the buffer.
    if (left < kFixedPart + 4) return false;
    const unsigned char *record = bytes + at;
    const uint32_t length = Dword(record);
    // The order matters: the length must be known to fit before the copy at the record's end is
    // read through it. Its lower bound also makes each round of the loop move forward.
    if (length < kFixedPart + 4 || length > left || length % 4 != 0 ||
        Dword(record + length - 4) != length) {
      return false;
    }
    EventRecord event;
    event.time_generated = Dword(record + 12);
    // The upper half of the identifier holds severity and facility: 0xC0004239 is event 0x4239, or
    // 16953.
    event.event_id = Dword(record + 20) & 0xFFFF;
    const unsigned count = Word(record + 26);
    const uint32_t string_offset = Dword(record + 36);
    // Leaves out the closing length, so no string can run on into it.
    const size_t end = length - 4;
    size_t next = 0;
    if (!StringAt(record, kFixedPart, end, &event.source, &next)) return false;
    if (count > 0) {
      // The strings are found by their own offset, not by next, because other fields lie between
      // them and the source name.
      if (string_offset < kFixedPart || string_offset >= end) return false;
      size_t offset = string_offset;
      for (unsigned i = 0; i < count; ++i) {
        std::string text;
        if (!StringAt(record, offset, end, &text, &next)) return false;
        event.strings.push_back(text);
        offset = next;
      }
    }
    // When a later record proves malformed, the ones already added stay in *records although the
    // result is false.
    records->push_back(event);
    at += length;
  }
  return true;
}

LoadFailure FindLoadFailure(const std::vector<EventRecord> &records, uint32_t since,
                            const PackageNames &names) {
  LoadFailure failure = {false, 0, false, 0};
  for (const EventRecord &event : records) {
    // An event generated exactly at since still counts.
    if (event.event_id != kPackageLoadFailedEvent || event.time_generated < since ||
        !EqualNoCase(event.source, kSamEventSource)) {
      continue;
    }
    bool named = false, has_code = false;
    uint32_t code = 0;
    for (const std::string &text : event.strings) {
      named = named || NamesPackage(text, names);
      // The first string that reads as a number supplies the code; later ones are ignored.
      if (!has_code) has_code = CodeOf(text, &code);
    }
    // Only an older event is passed over, so among events of the same second the one later in the
    // list wins.
    if (!named || (failure.found && event.time_generated < failure.time_generated)) continue;
    failure = {true, event.time_generated, has_code, code};
  }
  return failure;
}

// The phrases for known codes end in an instruction, because LoadEventCheck sets them in
// parentheses and goes on with "then restart".
std::string ExplainLoadError(uint32_t code, const PackageNames &names) {
  switch (code) {
    case 126:
      return std::string("the module or a module it depends on was not found: copy ") +
             names.module_file + " into the system directory";
    case 193:
      return "the module is built for another processor: copy the build for this Windows "
             "(x64 on 64-bit Windows)";
    case 577:
      return "Windows refused the module's signature (LSA protection or code integrity): turn "
             "LSA protection off";
    default: return "Win32 error " + std::to_string(code);
  }
}

Check LoadEventCheck(const LoadFailure &failure, unsigned long read_error,
                     const PackageNames &names) {
  const std::string name = names.package;
  Check check = MakeCheck(KeyOf(names, "lsa_load_event").c_str(),
                          TitleOf(names, "LSA load events").c_str(), Outcome::kOk, "");
  // Tested first, because a log that could not be read must not pass for one that holds no
  // failure.
  if (read_error != 0) {
    check.outcome = Outcome::kWarning;
    check.message = "cannot read the System log (error " + std::to_string(read_error) +
                    "), so cannot tell whether the LSA failed to load " + name +
                    " at its start: run lexsieve status as an administrator";
  } else if (!failure.found) {
    check.message = "the System log holds no event 16953 for " + name + " since the last start";
  } else {
    check.outcome = Outcome::kError;
    check.message = "the System log holds event 16953 of the SAM since the last start: the LSA "
                    "could not load " + name;
    // The flag decides, not the number: code is also 0 when no string of the event could be read
    // as one.
    if (failure.has_code) {
      check.message += " (error " + std::to_string(failure.code) + ": " +
                       ExplainLoadError(failure.code, names) + "), then restart";
      AddNumber(&check, "error", failure.code);
    } else {
      check.message += "; mend what the event names, then restart";
    }
  }
  check.at_next_start = true;
  return check;
}
