// A system thread for tests that take a handle snapshot around threaded calls. std::thread goes
// through the C++ runtime's thread library, whose start and exit paths take locks that make an
// event handle the first time they are used and keep it for the life of the process: the handle
// probe would count that as a leak of the module.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

#include "tools/common/owners.h"

class SystemThread {
 public:
  explicit SystemThread(std::function<void()> body)
      : body_(std::move(body)), handle_(CreateThread(nullptr, 0, &Start, this, 0, nullptr)) {}
  // Joins the thread; the owner then releases its handle.
  ~SystemThread() { WaitForSingleObject(handle_.get(), INFINITE); }
  SystemThread(const SystemThread &) = delete;
  SystemThread &operator=(const SystemThread &) = delete;

 private:
  static DWORD WINAPI Start(void *self) {
    static_cast<SystemThread *>(self)->body_();
    return 0;
  }
  std::function<void()> body_;
  UniqueHandle handle_;
};
