// How the programs read verbs and options: in any letter case, as Windows commands take them,
// and in lexsieve.exe /option wherever --option is taken. One rule for every verb, in both
// programs, on UTF-8 (std::string) and UTF-16 (std::wstring) arguments alike.
//
//   OptionName(L"--JSON") == "json", OptionName(L"/Json") == "json" (lexsieve.exe only),
//   OptionName(L"C:\\lists") == "", OptionName(L"/lists/allwords") == ""
//   IsOption(argument, "strict"), SameWord(verb, "update-list")
//
// A / argument is an option only where it has the shape of one: / and then letters, digits
// and hyphens, nothing else ("/strict", "/?"). Anything else that begins with / ("/lists/x",
// "/tmp/list.txt") is a path, so that a path is never refused for its first character; a / word
// that no verb knows ("/now") is refused as an unknown option, never read as a file named so.
// The native program takes no / options: there a / begins a path, but for the help flag "/?".
#pragma once

#include <string>

namespace command_words {

template <class Char>
Char Lower(Char c) {
  return c >= 'A' && c <= 'Z' ? Char(c - 'A' + 'a') : c;
}

template <class Char>
bool IsWordCharacter(Char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace command_words

// given and word are one word but for the letter case of A to Z.
template <class Char>
bool SameWord(const std::basic_string<Char> &given, const char *word) {
  size_t i = 0;
  for (; word[i] != 0; ++i) {
    if (i == given.size() || command_words::Lower(given[i]) != Char(command_words::Lower(word[i]))) {
      return false;
    }
  }
  return i == given.size();
}

// Whether argument is written as an option: "-" and more, or in lexsieve.exe "/" and a word.
template <class Char>
bool LooksLikeOption(const std::basic_string<Char> &argument) {
  if (argument.size() > 1 && argument[0] == '-') return true;
#ifdef _WIN32
  if (argument.size() < 2 || argument[0] != '/') return false;
  for (size_t i = 1; i < argument.size(); ++i) {
    if (!command_words::IsWordCharacter(argument[i]) && argument[i] != '?') return false;
  }
  return true;
#else
  return false;
#endif
}

// The option's name in lower case, without its "--" (or its "/"): "json" for --json, --JSON and
// /Json; "" for an argument that is not written as an option with a name.
template <class Char>
std::string OptionName(const std::basic_string<Char> &argument) {
  size_t start = 0;
  if (argument.size() > 2 && argument[0] == '-' && argument[1] == '-') {
    start = 2;
  } else if (LooksLikeOption(argument) && argument[0] == '/') {
    start = 1;
  } else {
    return "";
  }
  std::string name;
  for (size_t i = start; i < argument.size(); ++i) {
    if (!command_words::IsWordCharacter(argument[i])) return "";
    name += char(command_words::Lower(argument[i]));
  }
  return name;
}

template <class Char>
bool IsOption(const std::basic_string<Char> &argument, const char *name) {
  return OptionName(argument) == name;
}

// -h, --help and /? (and /help), in any letter case: the verb's help.
template <class Char>
bool AsksForHelp(const std::basic_string<Char> &argument) {
  return IsOption(argument, "help") || SameWord(argument, "-h") ||
         (argument.size() == 2 && argument[0] == '/' && argument[1] == '?');
}
