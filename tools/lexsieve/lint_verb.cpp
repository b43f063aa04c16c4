#include "tools/lexsieve/lint_verb.h"

#include <stdio.h>

#include "tools/common/command_words.h"
#include "tools/common/text_out.h"
#include "tools/word_list/list_file_check.h"
#include "tools/word_list/list_fix.h"
#include "tools/lexsieve/verbs.h"

namespace {

std::string Usage(const std::string &program) {
  return "usage: " + program +
         " [--fix OUT] LIST\n"
         "Reports what the Lexsieve password filter will make of the word list LIST.\n"
         "  --fix OUT  also write a normalised copy to OUT: LF line ends, no byte-order mark,\n"
         "             duplicates dropped, UTF-8 lines converted to code page 1252; a UTF-16\n"
         "             list is read as its text and converted the same way\n"
         "Exit status: 0 clean, 1 warnings, 2 the list could not be read or the copy not "
         "written,\n" LEXSIEVE_USAGE_STATUS_LINE ".\n";
}

void Print(const std::vector<std::string> &lines) {
  for (const std::string &line : lines) PrintUtf8(stdout, "%s\n", line.c_str());
}

// Writes the fixed copy of list to out; false, with the reason printed, when no copy was made.
bool WriteFixedCopy(const std::string &program, ListFile &list, const std::string &name,
                    const std::string &out) {
  FixedCopy copy;
  if (!copy.Create(out)) {
    PrintUtf8(stderr, "%s: error: cannot create: %s\n", out.c_str(), copy.error().text.c_str());
    return false;
  }
  uint64_t size = 0;
  list.Size(&size);
  const std::unique_ptr<ProgressMeter> meter = ConsoleMeter(program + ": writing " + out, size, 2);
  ProgressSource source(list, meter.get());
  const FixReport fixed = FixList(source, copy);
  if (meter) meter->Finish();
  if (fixed.out_of_memory) {
    PrintUtf8(stderr,
              "%s: error: its text does not fit in this process's memory, which the "
              "conversion from %s needs; no copy written: convert it with the x64 "
              "lexsieve.exe (in the x64 package, Lexsieve-x64.msi)\n",
              name.c_str(), Utf16Name(fixed.utf16.order));
    return false;
  }
  if (fixed.read_failed || !list.Unchanged()) {
    PrintUtf8(stderr, "%s: error: cannot read: %s; no copy written\n", name.c_str(),
              list.error().text.empty() ? kChangedWhileRead : list.error().text.c_str());
    return false;
  }
  if (fixed.write_failed || !copy.Commit()) {
    PrintUtf8(stderr, "%s: error: cannot write the copy: %s\n", out.c_str(), copy.error().text.c_str());
    return false;
  }
  Print(FormatFixReport(name, out, fixed));
  return true;
}

}  // namespace

int RunLint(const std::string &program, const std::vector<std::string> &arguments) {
  std::string list, out;
  bool fix = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string &argument = arguments[i];
    if (AsksForHelp(argument)) {
      WriteUtf8(stdout, Usage(program));
      return kLintClean;
    }
    if (IsOption(argument, "fix") && i + 1 < arguments.size() && !fix) {
      fix = true;
      out = arguments[++i];
    } else if (LooksLikeOption(argument)) {
      PrintUtf8(stderr, "%s: unknown option %s\n%s", program.c_str(), argument.c_str(),
                Usage(program).c_str());
      return kLintUsageError;
    } else if (list.empty()) {
      list = argument;
    } else {
      PrintUtf8(stderr, "%s: one list at a time\n%s", program.c_str(), Usage(program).c_str());
      return kLintUsageError;
    }
  }
  if (list.empty()) {
    WriteUtf8(stderr, Usage(program));
    return kLintUsageError;
  }

  ListFile file;
  if (!file.Open(list)) {
    PrintUtf8(stderr, "%s: error: cannot open: %s\n", list.c_str(), file.error().text.c_str());
    return kLintFailed;
  }
  // The same file under another name (a link, "./l", another letter case) is refused as the
  // same name is: the copy would take the list's place.
  FileIdentity out_identity;
  if (fix && IdentityOf(out, &out_identity) && out_identity == file.identity()) {
    PrintUtf8(stderr, "%s: %s: the copy must not overwrite the list it is made from\n",
              program.c_str(), out.c_str());
    return kLintFailed;
  }
  uint64_t size = 0;
  file.Size(&size);
  const ListCheck check =
      CheckOpenList(file, ConsoleMeter(program + ": checking " + list, size, 2).get());
  if (!check.read) {
    PrintUtf8(stderr, "%s: error: %s\n", list.c_str(), check.error.c_str());
    return kLintFailed;
  }
  Print(FormatReport(list, check.report));
  if (fix && !WriteFixedCopy(program, file, list, out)) return kLintFailed;
  return ExitStatus(check.report);
}

int RunLintVerb(const Arguments &arguments) {
  return RunLint("lexsieve lint", Utf8Arguments(arguments));
}
