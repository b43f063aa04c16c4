// The verbs of lexsieve, one row each: what help lists, what VERB --help shows, what the verb
// runs, and which builds have it. Both programs dispatch through it, and the tests that list the
// verbs read it. A new verb is one file in tools/lexsieve/ and one row in verb_table.cpp.
#pragma once

#include <stddef.h>

#include "tools/lexsieve/verb.h"

struct Verb {
  const char *name;
  const char *usage;    // the verb with its arguments
  const char *summary;  // one line, as help lists it
  // Its lines of help's table of exit statuses; null where an earlier row's lines name it too.
  const char *statuses;
  // What VERB --help adds to the usage and the summary; null for a verb that prints its own
  // help when given --help.
  const char *help;
  int (*run)(const Arguments &);  // null in a build that has not the verb
  bool native;                    // the native lexsieve has it as well as lexsieve.exe
};

extern const Verb kVerbs[];
extern const size_t kVerbCount;

// Whether this build has the verb.
inline bool Built(const Verb &verb) { return verb.run != nullptr; }
