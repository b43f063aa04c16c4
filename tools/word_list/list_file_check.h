// The check of one list file, for the verbs that must judge a list before they report it,
// install it or copy it mended.
//
//   ListCheck check = CheckListFile("allwords");
//   if (!check.read) ...              // could not be opened or read: check.error says why
//   else if (check.report.size == 0)  // empty: the module would accept every password
//   for (const std::string &line : FormatReport("allwords", check.report)) ...  // the findings
//   check.report.totals.lines, .totals.bytes, LineEndsText(check.report.totals),
//   WarningCount(check.report)        // what a status line shows
#pragma once

#include <stdint.h>

#include <string>

#include "tools/word_list/list_check.h"
#include "tools/word_list/list_file.h"
#include "tools/common/progress_meter.h"
#include "tools/word_list/progress_source.h"

struct ListCheck {
  bool read;          // false: not opened, not a regular file, not readable, or changed
  std::string error;  // why not, when not read: "cannot open: ...", "cannot read: ..."
  ListReport report;  // when read: the findings, as FormatReport prints them
};

// Checks the list at path as lexsieve lint LIST does.
ListCheck CheckListFile(const std::string &path);

// The same, for a list already open: what was checked is then what the caller goes on to read,
// and file.Unchanged() tells it that the list is still the one checked. A meter, if any, is
// told of the reads.
ListCheck CheckOpenList(ListFile &file, ProgressMeter *meter = nullptr);
