// The one cleanup on an interruption (Ctrl-C, a console's close on Windows; SIGINT, SIGTERM,
// SIGHUP, SIGQUIT natively): the new files that are held for removal are removed, and the program
// then ends as it would have. A program that asks for it calls HandleInterruptions once, before it
// writes a file; the others leave the copy that an interruption stops to the sweep of the copies
// left (tools/common/left_copies.h).
#pragma once

#include <string>

// From then on an interruption removes the held names, and natively a write past a file-size
// limit fails (EFBIG) rather than ending the program.
void HandleInterruptions();

// Holds one name for removal on an interruption, from Hold until Release or its end. A few held
// at once; a name that finds no room or is too long for the handler's buffer is not held (the
// sweep then finds it).
class InterruptionRemoval {
 public:
  InterruptionRemoval() = default;
  ~InterruptionRemoval() { Release(); }
  InterruptionRemoval(const InterruptionRemoval &) = delete;
  InterruptionRemoval &operator=(const InterruptionRemoval &) = delete;

  void Hold(const std::string &path);
  void Release();
  bool held() const { return slot_ >= 0; }

 private:
  int slot_ = -1;
};
