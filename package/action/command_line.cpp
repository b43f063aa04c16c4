#include "package/action/command_line.h"

bool ParseActionData(const std::wstring &data, ActionData *parsed) {
  const size_t first = data.find(L'|');
  if (first == std::wstring::npos || first == 0) return false;
  const size_t second = data.find(L'|', first + 1);
  parsed->program = data.substr(0, first);
  parsed->verb = data.substr(first + 1, second == std::wstring::npos ? second : second - first - 1);
  parsed->has_argument = second != std::wstring::npos;
  parsed->argument = parsed->has_argument ? data.substr(second + 1) : std::wstring();
  return !parsed->verb.empty();
}

std::wstring QuotedArgument(const std::wstring &argument) {
  std::wstring quoted = L"\"";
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
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

std::wstring CommandLine(const ActionData &data) {
  std::wstring line = QuotedArgument(data.program) + L" " + data.verb;
  if (data.has_argument) line += L" " + QuotedArgument(data.argument);
  return line;
}
