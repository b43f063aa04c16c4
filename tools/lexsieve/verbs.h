// The verbs' bodies and the help each adds to its row of the verb table (verb_table.cpp). Each
// body takes the arguments that follow the verb's name and returns the program's exit status.
#pragma once

#include "tools/lexsieve/verb.h"

// Every build.
int RunLintVerb(const Arguments &arguments);
int RunBuildHashesVerb(const Arguments &arguments);
int RunAuditVerb(const Arguments &arguments);
int RunVersion(const Arguments &arguments);
int RunHelp(const Arguments &arguments);
extern const char kVersionSummary[];
extern const char kVersionHelp[];

// lexsieve.exe only.
#ifdef _WIN32
int RunStatusVerb(const Arguments &arguments);
int RunTryVerb(const Arguments &arguments);
int RunInstall(const Arguments &arguments);
int RunUninstall(const Arguments &arguments);
int RunInstallHashes(const Arguments &arguments);
int RunUninstallHashes(const Arguments &arguments);
int RunUpdateList(const Arguments &arguments);
int RunUpdateHashes(const Arguments &arguments);
extern const char kInstallHelp[];
extern const char kUninstallHelp[];
extern const char kInstallHashesHelp[];
extern const char kUninstallHashesHelp[];
extern const char kUpdateListHelp[];
extern const char kUpdateHashesHelp[];
#endif
