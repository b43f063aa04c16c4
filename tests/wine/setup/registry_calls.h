// While a log lives, the module's registry imports land here: each call is kept, with its result,
// and passed on to the real registry, except for the one function that the test makes refuse
// with a given code, as it does without rights. The keys that the module opens and closes are
// kept too, so that a test sees every key closed again.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/common/import_patch.h"

struct RegistryCall {
  std::string function;
  LONG code;
};

class RegistryCallLog {
 public:
  // refused: a function name, or "" to refuse nothing.
  explicit RegistryCallLog(HMODULE module, const char *refused = "", LONG refusal = 0);
  ~RegistryCallLog();
  bool installed() const;

  // Refuses the registry call at this position, counted from 0 over all functions, with the
  // code. A refused RegCloseKey still closes the key, and only its result is the code.
  void RefuseCall(size_t index, LONG code) {
    refused_index_ = index;
    refused_index_code_ = code;
  }

  // The names of the functions called, in order.
  std::vector<std::string> functions() const;
  std::string Shown() const;
  // Keys that were opened or created and not closed.
  std::vector<HKEY> open_keys() const { return open_keys_; }
  // RegCloseKey calls for keys that the module did not obtain.
  int stray_closes() const { return stray_closes_; }

  // Called by the replacements: whether to refuse, and what happened.
  bool Refuses(const char *function, LONG *code) const;
  void Record(const char *function, LONG code);
  void Opened(HKEY key) { open_keys_.push_back(key); }
  void Closed(HKEY key);
  void *Real(int index) const { return imports_->previous(index); }

 private:
  std::string refused_;
  LONG refusal_;
  size_t refused_index_ = size_t(-1);
  LONG refused_index_code_ = 0;
  std::vector<RegistryCall> calls_;
  std::vector<HKEY> open_keys_;
  int stray_closes_;
  std::optional<ScopedImports> imports_;
};
