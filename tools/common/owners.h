// One owner type per kind of system handle, for the programs and the tests: each names its empty
// value and the call that releases it, and releases on every way out of a scope. Windows' handles,
// and natively the descriptors and directory streams of POSIX.
//
// The module itself keeps explicit Open and Close calls instead (DictionaryFile): a fault in the
// screening path leaves its frames by the guard's unwind, which runs no destructors, so nothing
// there may rely on one.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

#include <utility>

// Owns a value of Traits::Type; empty at Traits::Empty(), released with Traits::Release.
template <typename Traits>
class UniqueOwner {
 public:
  using Type = typename Traits::Type;

  UniqueOwner() = default;
  explicit UniqueOwner(Type value) : value_(value) {}
  UniqueOwner(UniqueOwner &&other) noexcept : value_(other.release()) {}
  UniqueOwner &operator=(UniqueOwner &&other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueOwner(const UniqueOwner &) = delete;
  UniqueOwner &operator=(const UniqueOwner &) = delete;
  ~UniqueOwner() { reset(); }

  Type get() const { return value_; }
  explicit operator bool() const { return value_ != Traits::Empty(); }

  // For an out parameter: releases what is held and lends the slot.
  Type *put() {
    reset();
    return &value_;
  }

  Type release() { return std::exchange(value_, Traits::Empty()); }

  void reset(Type value = Traits::Empty()) {
    const Type previous = std::exchange(value_, value);
    if (previous != Traits::Empty()) Traits::Release(previous);
  }

 private:
  Type value_ = Traits::Empty();
};

namespace owner_traits {

#ifdef _WIN32

// CreateFile's handles, and Toolhelp snapshots: empty at INVALID_HANDLE_VALUE.
struct File {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Release(Type handle) { CloseHandle(handle); }
};

// The other kernel handles (mappings, pipes, processes, threads, events): empty at null.
struct Handle {
  using Type = HANDLE;
  static Type Empty() { return nullptr; }
  static void Release(Type handle) { CloseHandle(handle); }
};

struct View {
  using Type = void *;
  static Type Empty() { return nullptr; }
  static void Release(Type view) { UnmapViewOfFile(view); }
};

struct Module {
  using Type = HMODULE;
  static Type Empty() { return nullptr; }
  static void Release(Type module) { FreeLibrary(module); }
};

struct RegistryKey {
  using Type = HKEY;
  static Type Empty() { return nullptr; }
  static void Release(Type key) { RegCloseKey(key); }
};

struct EventSource {
  using Type = HANDLE;
  static Type Empty() { return nullptr; }
  static void Release(Type source) { DeregisterEventSource(source); }
};

// FindFirstFile's searches: empty at INVALID_HANDLE_VALUE.
struct Search {
  using Type = HANDLE;
  static Type Empty() { return INVALID_HANDLE_VALUE; }
  static void Release(Type search) { FindClose(search); }
};

#else

// open's descriptors: empty at -1. A close whose result matters (a file just written) is made
// on release() instead, with its result checked.
struct Descriptor {
  using Type = int;
  static Type Empty() { return -1; }
  static void Release(Type descriptor) { close(descriptor); }
};

struct Directory {
  using Type = DIR *;
  static Type Empty() { return nullptr; }
  static void Release(Type directory) { closedir(directory); }
};

#endif

}  // namespace owner_traits

#ifdef _WIN32
using UniqueFile = UniqueOwner<owner_traits::File>;
using UniqueHandle = UniqueOwner<owner_traits::Handle>;
using UniqueView = UniqueOwner<owner_traits::View>;
using UniqueModule = UniqueOwner<owner_traits::Module>;
using UniqueKey = UniqueOwner<owner_traits::RegistryKey>;
using UniqueEventSource = UniqueOwner<owner_traits::EventSource>;
using UniqueSearch = UniqueOwner<owner_traits::Search>;
#else
using UniqueFd = UniqueOwner<owner_traits::Descriptor>;
using UniqueDirectory = UniqueOwner<owner_traits::Directory>;
#endif
