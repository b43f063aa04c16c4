/*
 * Runs the checker over a list file and folds a failure at the open, in a read or by a change
 * meanwhile into one flag and one text.
 */
#include "tools/word_list/list_file_check.h"

ListCheck CheckOpenList(ListFile &file, ProgressMeter *meter) {
  ListCheck check;
  ProgressSource source(file, meter);
  // Two passes: the count of lines that sizes the duplicate table, then the check.
  check.report = CheckList(source);
  if (meter != nullptr) meter->Finish();
  // Unchanged is asked after the last read, so a change made once the reading was over voids the
  // report too.
  check.read = !check.report.read_failed && file.Unchanged();
  if (!check.read) {
    check.error = "cannot read: " +
                  (file.error().text.empty() ? std::string(kChangedWhileRead)
                                             : file.error().text);
  }
  return check;
}

ListCheck CheckListFile(const std::string &path) {
  ListFile file;
  if (!file.Open(path)) {
    ListCheck check;
    check.read = false;
    check.error = "cannot open: " + file.error().text;
    check.report = ListReport();
    check.report.read_failed = true;
    return check;
  }
  return CheckOpenList(file);
}
