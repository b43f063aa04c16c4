// The lines that the package writes into the installer's log about each step it runs, and what
// becomes of the lines lexsieve.exe writes there. Free of platform calls.
//
// The program, run by hand, ends some lines with what the machine is left with and what to do
// next ("a step that succeeded stays in place", "then delete ...Lexsieve.dll", "nothing
// changed"). Under the package that is the package's to say: a failed step rolls the whole
// installation back, and a removal deletes the module itself. Those clauses are taken off the
// program's lines, and the package's own line after the step says what happens instead.
#pragma once

#include <string>

// Every line in the log begins with one of these.
extern const char kProgramPrefix[];  // "lexsieve: ", before each line the program wrote
extern const char kPackagePrefix[];  // "Lexsieve package: ", before the package's own lines

// A line of the program as the log shows it: the program's name once, and no clause about what
// the machine is left with.
std::string ProgramLogLine(const std::string &line);

// What a step of the given verb is for, as the line before it says.
std::string StepPurpose(const std::string &verb);
// What the package has done, and does next, once the step succeeded.
std::string StepDone(const std::string &verb);
// The step failed (the program ran and ended with exit_status, or did not run): why, where the
// program said it (reason: its first complaint, as the log shows it), and what happens now. The
// installer's error record carries this line: it is what an interactive installation shows and
// what the installer writes to the Application log.
std::string StepFailed(const std::string &verb, bool ran, unsigned long exit_status,
                       const std::string &reason = "");
// The program did not end within the package's bound, given in seconds, and was ended.
std::string StepTimedOut(const std::string &verb, unsigned long seconds);

// How much a line the program wrote says why it failed: 2 for a step's "error: " line, 1 for a
// line it writes on standard error ("lexsieve: install-hashes: ..."; its warnings aside), 0 for
// any other. The first line of the highest rank is the reason a failed step gives.
int ComplaintRank(const std::string &written);
