/*
 * Splits the installer's string into its fields and joins program, verb and argument again as a
 * command line. The time bound stays text until StepBound reads it, and DurationText puts seconds
 * into words.
 */
#include "package/action/command_line.h"

#include "tools/common/counts.h"

bool ParseActionData(const std::wstring &data, ActionData *parsed) {
  size_t bars[4] = {};
  size_t found = 0;
  // Stopping at the fourth bar leaves later ones in the argument: "p|d|60|v|a|b" gives "a|b".
  for (size_t at = 0; found < 4 && (at = data.find(L'|', at)) != std::wstring::npos; ++at) {
    bars[found++] = at;
  }
  if (found < 3 || bars[0] == 0) return false;
  parsed->program = data.substr(0, bars[0]);
  parsed->database = data.substr(bars[0] + 1, bars[1] - bars[0] - 1);
  parsed->bound = data.substr(bars[1] + 1, bars[2] - bars[1] - 1);
  parsed->has_argument = found == 4;
  const size_t verb_end = parsed->has_argument ? bars[3] : data.size();
  parsed->verb = data.substr(bars[2] + 1, verb_end - bars[2] - 1);
  parsed->argument = parsed->has_argument ? data.substr(bars[3] + 1) : std::wstring();
  return !parsed->verb.empty();
}

unsigned long StepBound(const std::wstring &text) {
  if (text.empty()) return kDefaultStepSeconds;
  unsigned long seconds = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return 0;
    seconds = seconds * 10 + unsigned(c - L'0');
    // Checked at each digit, so the product cannot overflow however long the text is.
    if (seconds > kLongestStepSeconds) return 0;
  }
  return seconds;
}

std::string DurationText(unsigned long seconds) {
  const unsigned long minutes = seconds / 60, rest = seconds % 60;
  if (minutes == 0) return Counted(rest, "second", "seconds");
  return Counted(minutes, "minute", "minutes") +
         (rest == 0 ? "" : " " + Counted(rest, "second", "seconds"));
}

std::wstring QuotedArgument(const std::wstring &argument) {
  std::wstring quoted = L"\"";
  // The run of backslashes is held back until what follows is known: one before a quotation mark
  // becomes three, one before a letter stays one.
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as themselves unless a quotation mark follows them.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // A final backslash is doubled, or it would escape the closing mark.
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

std::wstring CommandLine(const ActionData &data) {
  std::wstring line = QuotedArgument(data.program) + L" " + data.verb;
  // The flag decides, not the text: an empty argument after a fourth bar is still passed, as "".
  if (data.has_argument) line += L" " + QuotedArgument(data.argument);
  return line;
}
