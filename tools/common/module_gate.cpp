/*
 * Opens a module file once, reads it whole through that handle, has ReadModuleFile judge the bytes
 * and turns the facts into a ModuleCheck. CheckModuleFile and CheckEitherModuleFile share one
 * routine and differ only in whether a particular module is demanded. On success the open handle
 * moves into the result, and LoadCheckedModule requires it there: it loads by path while the
 * handle still bars writers, then lets go. On a refusal the handle closes as the routine returns.
 */
#include "tools/common/module_gate.h"

#include <vector>

#include "tools/common/system_names.h"
#include "tools/common/win32_text.h"

namespace {

// Larger than any Lexsieve module by far; a larger file is not read at all.
const LONGLONG kMaxModuleBytes = LONGLONG(64) << 20;

ModuleCheck Refused(ModuleVerdict verdict, const std::string &reason, DWORD error = 0) {
  ModuleCheck check;
  check.verdict = verdict;
  check.reason = reason;
  check.error = error;
  return check;
}

bool ReadWhole(HANDLE file, std::vector<unsigned char> *bytes, DWORD *error) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) {
    *error = GetLastError();
    return false;
  }
  // Tested before the resize, so the allocation stays within 64 MiB and the length fits the DWORD
  // counts below. A file of exactly 67108864 bytes still passes.
  if (size.QuadPart > kMaxModuleBytes) {
    *error = ERROR_FILE_TOO_LARGE;
    return false;
  }
  bytes->resize(size_t(size.QuadPart));
  DWORD done = 0;
  while (done < bytes->size()) {
    DWORD count = 0;
    if (!ReadFile(file, bytes->data() + done, DWORD(bytes->size() - done), &count, nullptr)) {
      *error = GetLastError();
      return false;
    }
    // Zero bytes read means end of file. If it comes early, the resize below cuts the buffer to
    // what was read, so no zero filling is judged as file content.
    if (count == 0) break;
    done += count;
  }
  bytes->resize(done);
  return true;
}

ModuleVerdict VerdictOf(ModuleFileVerdict verdict) {
  switch (verdict) {
    case ModuleFileVerdict::kLexsieve: return ModuleVerdict::kUsable;
    case ModuleFileVerdict::kNotAnImage: return ModuleVerdict::kNotAnImage;
    case ModuleFileVerdict::kDamaged: return ModuleVerdict::kDamaged;
    case ModuleFileVerdict::kNotADll: return ModuleVerdict::kNotADll;
    // Shares the return below with any value outside the enumeration, so an unexpected verdict is
    // a refusal and not kUsable.
    case ModuleFileVerdict::kNotLexsieve: break;
  }
  return ModuleVerdict::kNotLexsieve;
}

}  // namespace

WORD OwnMachine() {
#if defined(__x86_64__) || defined(_M_X64)
  return kMachineX64;
#elif defined(__aarch64__) || defined(_M_ARM64)
  return kMachineArm64;
#else
  return kMachineX86;
#endif
}

WORD NativeMachine() {
  SYSTEM_INFO system = {};
  // GetSystemInfo would tell a 32-bit program on x64 Windows that the processor is x86; the native
  // call reports AMD64.
  GetNativeSystemInfo(&system);
  switch (system.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: return kMachineX64;
    case PROCESSOR_ARCHITECTURE_ARM64: return kMachineArm64;
    case PROCESSOR_ARCHITECTURE_INTEL: return kMachineX86;
    default: return OwnMachine();
  }
}

const char *ModuleFileName(ModuleKind module) {
  return module == ModuleKind::kHashes ? kHashesModuleFileName : kModuleFileName;
}

namespace {

// wanted null: either module.
ModuleCheck CheckModule(const std::wstring &path, WORD machine, const ModuleKind *wanted) {
  // Read sharing only: while this handle is open nobody writes, renames or deletes the file.
  UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return Refused(ModuleVerdict::kNotFound, "not found", error);
    }
    return Refused(ModuleVerdict::kUnreadable,
                   "cannot be read (" + ErrorText(error) + ")", error);
  }
  std::vector<unsigned char> bytes;
  DWORD error = 0;
  if (!ReadWhole(file.get(), &bytes, &error)) {
    if (error == ERROR_FILE_TOO_LARGE) {
      // Too large is a verdict on the file, not a failed read, so error stays 0.
      return Refused(ModuleVerdict::kNotLexsieve,
                     "not a Lexsieve module: larger than any module of Lexsieve's");
    }
    return Refused(ModuleVerdict::kUnreadable,
                   "cannot be read (" + ErrorText(error) + ")", error);
  }
  ModuleFileFacts facts = ReadModuleFile(bytes.data(), bytes.size());
  ModuleCheck check;
  check.verdict = VerdictOf(facts.verdict);
  check.module = facts.module;
  check.machine = facts.machine;
  check.version = facts.fixed_version;
  // The order decides which reason is given: soundness, then which module, then the machine. An
  // x86 LexsieveHashes.dll asked for as Lexsieve.dll for x64 is reported as the wrong module, not
  // the wrong architecture.
  if (check.verdict == ModuleVerdict::kDamaged) {
    check.reason = "not a Lexsieve module: damaged: " + facts.reason;
  } else if (check.verdict != ModuleVerdict::kUsable) {
    check.reason = "not a Lexsieve module: " + facts.reason;
  } else if (wanted != nullptr && facts.module != *wanted) {
    check.verdict = ModuleVerdict::kNotLexsieve;
    check.reason = std::string("not a Lexsieve module of this name: its version block is ") +
                   ModuleFileName(facts.module) + "'s, not " + ModuleFileName(*wanted) + "'s";
  } else if (facts.machine != machine) {
    check.verdict = ModuleVerdict::kWrongMachine;
    check.reason = std::string("wrong architecture: the module is built for ") +
                   MachineName(facts.machine) + ", not " + MachineName(machine);
  } else {
    for (uint32_t i = 0; i < kModuleEventCount; ++i) check.event_texts[i] = facts.event_texts[i];
    check.file = std::move(file);
  }
  return check;
}

}  // namespace

ModuleCheck CheckModuleFile(const std::wstring &path, WORD machine, ModuleKind wanted) {
  return CheckModule(path, machine, &wanted);
}

ModuleCheck CheckEitherModuleFile(const std::wstring &path, WORD machine) {
  return CheckModule(path, machine, nullptr);
}

UniqueModule LoadCheckedModule(const std::wstring &path, ModuleCheck *check, DWORD *error) {
  *error = ERROR_BAD_EXE_FORMAT;
  // The caller sees the ERROR_BAD_EXE_FORMAT set above when the check did not pass or its file was
  // already released, as after an earlier call with the same check.
  if (check->verdict != ModuleVerdict::kUsable || !check->file) return UniqueModule();
  // The altered search path makes the loader look for the module's own dependencies in its folder,
  // and is defined only for a full path. The error is fetched before the file is released, since
  // closing a handle may overwrite it.
  UniqueModule module(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  *error = module ? 0 : GetLastError();
  // Mapped now: the image holds its own reference to the file.
  check->file.reset();
  return module;
}
