// lexsieve-lint: tells what the password filter will make of a word list, and with --fix writes
// a normalised copy of it.
#include <stdio.h>
#include <string.h>

#include <string>

#include "tools/lint/file_list.h"
#include "tools/lint/list_check.h"
#include "tools/lint/list_fix.h"

namespace {

const char kUsage[] =
    "usage: lexsieve-lint [--fix OUT] LIST\n"
    "Reports what the Lexsieve password filter will make of the word list LIST.\n"
    "  --fix OUT  also write a normalised copy to OUT: LF line ends, no byte-order mark,\n"
    "             duplicates dropped, UTF-8 lines converted to code page 1252\n"
    "Exit status: 0 clean, 1 warnings, 2 the list could not be read.\n";

void Print(const std::vector<std::string> &lines) {
  for (const std::string &line : lines) printf("%s\n", line.c_str());
}

}  // namespace

int main(int argc, char **argv) {
  std::string list, out;
  bool fix = false;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0) {
      fputs(kUsage, stdout);
      return 0;
    }
    if (strcmp(argv[i], "--fix") == 0 && i + 1 < argc && !fix) {
      fix = true;
      out = argv[++i];
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      fprintf(stderr, "lexsieve-lint: unknown option %s\n%s", argv[i], kUsage);
      return 2;
    } else if (list.empty()) {
      list = argv[i];
    } else {
      fprintf(stderr, "lexsieve-lint: one list at a time\n%s", kUsage);
      return 2;
    }
  }
  if (list.empty()) {
    fputs(kUsage, stderr);
    return 2;
  }
  if (fix && out == list) {
    fprintf(stderr, "lexsieve-lint: %s: the copy must not overwrite the list it is made from\n",
            out.c_str());
    return 2;
  }

  FileSource source(list);
  if (!source.ok()) {
    printf("%s: error: cannot open: %s\n", list.c_str(), source.error().c_str());
    return 2;
  }
  const ListReport report = CheckList(source);
  if (report.read_failed) {
    printf("%s: error: cannot read: %s\n", list.c_str(), source.error().c_str());
    return 2;
  }
  Print(FormatReport(list, report));
  const int status = ExitStatus(report);
  if (!fix) return status;

  FileSink sink(out);
  if (!sink.ok()) {
    printf("%s: error: cannot create: %s\n", out.c_str(), sink.error().c_str());
    return 2;
  }
  FixReport fixed = FixList(source, sink);
  if (!sink.Close()) fixed.write_failed = true;
  Print(FormatFixReport(list, out, fixed));
  if (fixed.write_failed) printf("%s: error: %s\n", out.c_str(), sink.error().c_str());
  if (fixed.read_failed || fixed.write_failed) return 2;
  return status;
}
