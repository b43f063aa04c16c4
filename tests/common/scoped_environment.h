// One environment variable set, or unset, for the life of the object, and put back as it was
// after, so that a failed assertion leaves the next test the environment it found. On Windows
// both copies change: the run-time library's, which getenv reads in this process, and the
// process's own, which the programs a test starts inherit.
#pragma once

#include <stdlib.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <string>

class ScopedEnvironment {
 public:
  // value null: the variable is unset while the object lives.
  ScopedEnvironment(const char *name, const char *value) : name_(name) {
    const char *previous = getenv(name);
    had_ = previous != nullptr;
    if (had_) previous_ = previous;
    Put(value);
  }
  ~ScopedEnvironment() { Put(had_ ? previous_.c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment &) = delete;
  ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

 private:
  void Put(const char *value) const {
#ifdef _WIN32
    // An empty value removes the run-time library's copy.
    _putenv_s(name_.c_str(), value != nullptr ? value : "");
    SetEnvironmentVariableA(name_.c_str(), value);
#else
    if (value != nullptr) {
      setenv(name_.c_str(), value, 1);
    } else {
      unsetenv(name_.c_str());
    }
#endif
  }

  std::string name_;
  bool had_ = false;
  std::string previous_;
};
