// The module gate (tools/common/module_gate.h) asked about one package's module: the one place
// where the checks name which of the two modules they want.
#pragma once

#include <string>

#include "tools/common/module_gate.h"
#include "tools/common/system_paths.h"
#include "tools/lexsieve/status/package_names.h"

inline ModuleKind ModuleOf(const PackageNames &names) {
  return names.hashes ? ModuleKind::kHashes : ModuleKind::kWordList;
}

inline ModuleCheck CheckPackageModule(const std::wstring &path, WORD machine,
                                      const PackageNames &names) {
  return CheckModuleFile(path, machine, ModuleOf(names));
}

inline std::wstring SystemPackageModulePath(const PackageNames &names) {
  return system_paths::Module(ModuleOf(names));
}
