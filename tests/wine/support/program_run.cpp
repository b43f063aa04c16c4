#include "tests/wine/support/program_run.h"

#include <thread>

#include "tools/common/owners.h"

namespace {

std::string ReadAll(HANDLE pipe) {
  std::string bytes;
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    bytes.append(buffer, count);
  }
  return bytes;
}

std::string WithoutCr(const std::string &text) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
  }
  return result;
}

// One pipe between the test and the child. The test's own end stays out of the child, or the
// pipe would never report its end.
struct Pipe {
  UniqueHandle child_end;
  UniqueHandle test_end;

  // The child reads when child_reads, else it writes. False when the pipe cannot be made.
  bool Open(bool child_reads) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return false;
    child_end.reset(child_reads ? read_end : write_end);
    test_end.reset(child_reads ? write_end : read_end);
    return SetHandleInformation(test_end.get(), HANDLE_FLAG_INHERIT, 0) != 0;
  }
};

}  // namespace

ProgramRun RunProgram(const std::string &command_line, const std::string &input) {
  ProgramRun run = {false, 0, "", ""};
  Pipe in, out, err;
  if (!in.Open(true) || !out.Open(false) || !err.Open(false)) return run;

  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.child_end.get();
  startup.hStdOutput = out.child_end.get();
  startup.hStdError = err.child_end.get();
  PROCESS_INFORMATION started = {};
  std::string line = command_line;
  run.started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &startup, &started) != 0;
  // The child holds its own copies now: ours would keep the pipes from ending.
  in.child_end.reset();
  out.child_end.reset();
  err.child_end.reset();
  if (!run.started) return run;
  const UniqueHandle process(started.hProcess);
  const UniqueHandle thread(started.hThread);

  std::thread writer([&] {
    DWORD written = 0;
    if (!input.empty()) {
      WriteFile(in.test_end.get(), input.data(), DWORD(input.size()), &written, nullptr);
    }
    in.test_end.reset();
  });
  std::thread error_reader([&] { run.err = ReadAll(err.test_end.get()); });
  run.out = ReadAll(out.test_end.get());
  error_reader.join();
  writer.join();
  WaitForSingleObject(process.get(), INFINITE);
  GetExitCodeProcess(process.get(), &run.exit_code);
  run.out = WithoutCr(run.out);
  run.err = WithoutCr(run.err);
  return run;
}

std::string WriteScratchFile(const char *name, const std::string &bytes) {
  char directory[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, directory);
  const std::string path = std::string(directory) + name;
  WriteWholeFile(path, bytes);
  return path;
}
