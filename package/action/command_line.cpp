/*
 * Splits an action's data at its first three bars and builds from the parts a command line whose
 * last argument is quoted.
 */
#include "package/action/command_line.h"

bool ParseActionData(const std::wstring &data, ActionData *parsed) {
  const size_t first = data.find(L'|');
  if (first == std::wstring::npos || first == 0) return false;
  const size_t second = data.find(L'|', first + 1);
  if (second == std::wstring::npos) return false;
  const size_t third = data.find(L'|', second + 1);
  parsed->program = data.substr(0, first);
  parsed->database = data.substr(first + 1, second - first - 1);
  // Without a third bar the length is npos, so the verb runs to the end of the string.
  parsed->verb = data.substr(second + 1, third == std::wstring::npos ? third : third - second - 1);
  parsed->has_argument = third != std::wstring::npos;
  parsed->argument = parsed->has_argument ? data.substr(third + 1) : std::wstring();
  return !parsed->verb.empty();
}

std::wstring QuotedArgument(const std::wstring &argument) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      // Held back until the next character shows whether they must be doubled: a\"b becomes
      // "a\\\"b".
      ++backslashes;
      continue;
    }
    // Backslashes count as themselves unless a quotation mark follows them.
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

std::wstring CommandLine(const ActionData &data) {
  std::wstring line = QuotedArgument(data.program) + L" " + data.verb;
  if (data.has_argument) line += L" " + QuotedArgument(data.argument);
  return line;
}
