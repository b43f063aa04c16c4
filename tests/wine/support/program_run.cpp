/*
 * Starts processes for the tests and brings back how they ended, retrying a start that counts as
 * refused. Both RunProcess overloads convert their command line and hand it to RunWideProcess,
 * which loops over prepare, CreateProcessW and follow until an attempt is not a refusal or the
 * attempts run out. RunProgram goes through the same loop by way of RunWideProgram, whose prepare
 * makes three pipes and whose follow feeds and drains them. Since prepare runs at every attempt
 * and follow after every successful CreateProcessW, both must cope with being called again.
 */
#include "tests/wine/support/program_run.h"

#include <stdio.h>

#include <thread>

namespace {

// The loop ends when ReadFile fails, as it does once the last write handle is closed and the pipe
// is empty. This process must therefore have closed its own copy of the write end, or the read
// waits forever.
std::string ReadAll(HANDLE pipe) {
  std::string bytes;
  char buffer[4096];
  DWORD count = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count > 0) {
    bytes.append(buffer, count);
  }
  return bytes;
}

// Drops a CR directly before an LF and keeps any other: "a\r\nb\r" becomes "a\nb\r", and "\r\r\n"
// becomes "\r\n".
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
    // On a retry, reset also closes the ends left by the attempt before, so one Pipe can be opened
    // again.
    child_end.reset(child_reads ? read_end : write_end);
    test_end.reset(child_reads ? write_end : read_end);
    return SetHandleInformation(test_end.get(), HANDLE_FLAG_INHERIT, 0) != 0;
  }
};

// What wine's refusal was, for the line that says a start is tried again; "" when the attempt
// came out otherwise and stands as it is.
std::string Refusal(const ProcessEnd &end) {
  // Any CreateProcess failure counts, so a missing program is tried five times too. The exit code
  // is looked at only once the process has ended.
  if (!end.started) return "CreateProcess failed with error " + std::to_string(end.start_error);
  if (end.ended && end.exit_code == kStatusDllInitFailed) {
    return "the process ended with 0xC0000142 (STATUS_DLL_INIT_FAILED) before its first line";
  }
  return "";
}

// The runner itself, on the command line in UTF-16 (CreateProcessW): the narrow one is that of
// CreateProcessA, in the ANSI code page; command_line is what the messages show.
ProcessEnd RunWideProcess(const std::wstring &wide_line, const std::string &command_line,
                          const std::function<bool(STARTUPINFOA *)> &prepare,
                          const std::function<void(const PROCESS_INFORMATION &)> &follow) {
  ProcessEnd end;
  for (int attempt = 1;; ++attempt) {
    // A fresh result closes the refused process's handle and forgets its exit code.
    end = ProcessEnd();
    end.attempts = attempt;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (prepare && !prepare(&startup)) {
      // A failed prepare is returned at once, without a retry; its error is read before any other
      // call can replace it.
      end.start_error = GetLastError();
      fprintf(stderr, "test support: cannot prepare the start of %s (error %lu)\n",
              command_line.c_str(), static_cast<unsigned long>(end.start_error));
      return end;
    }
    const BOOL inherit = (startup.dwFlags & STARTF_USESTDHANDLES) != 0;
    // Just these fields reach the child; a prepare that sets another needs it copied here.
    STARTUPINFOW wide_startup = {};
    wide_startup.cb = sizeof wide_startup;
    wide_startup.dwFlags = startup.dwFlags;
    wide_startup.wShowWindow = startup.wShowWindow;
    wide_startup.hStdInput = startup.hStdInput;
    wide_startup.hStdOutput = startup.hStdOutput;
    wide_startup.hStdError = startup.hStdError;
    PROCESS_INFORMATION started = {};
    // CreateProcessW may write into its command line, so each attempt gets its own copy.
    std::wstring line = wide_line;
    end.started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, inherit, 0, nullptr, nullptr,
                                 &wide_startup, &started) != 0;
    if (!end.started) {
      end.start_error = GetLastError();
    } else {
      end.process.reset(started.hProcess);
      // Closed when this block ends, after follow has returned; the process handle goes to the
      // caller instead.
      const UniqueHandle thread(started.hThread);
      end.process_id = started.dwProcessId;
      if (follow) {
        follow(started);
      } else {
        WaitForSingleObject(started.hProcess, INFINITE);
      }
      // A wait of zero only asks: follow may have left the process running, and then the exit code
      // is STILL_ACTIVE.
      end.ended = WaitForSingleObject(started.hProcess, 0) == WAIT_OBJECT_0;
      GetExitCodeProcess(started.hProcess, &end.exit_code);
    }
    const std::string refusal = Refusal(end);
    if (refusal.empty()) return end;
    if (attempt == kProcessStartAttempts) {
      fprintf(stderr, "test support: wine refused to start %s %d times; last: %s\n",
              command_line.c_str(), attempt, refusal.c_str());
      return end;
    }
    fprintf(stderr,
            "test support: wine refused to start %s: %s; starting it again (attempt %d of %d)\n",
            command_line.c_str(), refusal.c_str(), attempt + 1, kProcessStartAttempts);
    // The waits grow: 250, 500, 750 and 1000 ms, 2.5 seconds over five attempts.
    Sleep(250 * attempt);
  }
}

std::wstring ToWide(const std::string &text, UINT code_page) {
  // The first call only measures. With an explicit size no terminating zero is counted, and empty
  // text gives 0 and so an empty result.
  const int length = MultiByteToWideChar(code_page, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(code_page, 0, text.data(), int(text.size()), &wide[0], length);
  }
  return wide;
}

std::string ToNarrow(const std::wstring &text, UINT code_page) {
  const int length = WideCharToMultiByte(code_page, 0, text.data(), int(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string narrow(size_t(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(code_page, 0, text.data(), int(text.size()), &narrow[0], length, nullptr,
                        nullptr);
  }
  return narrow;
}

ProgramRun RunWideProgram(const std::wstring &command_line, const std::string &input);

}  // namespace

ProcessEnd RunProcess(const std::string &command_line,
                      const std::function<bool(STARTUPINFOA *)> &prepare,
                      const std::function<void(const PROCESS_INFORMATION &)> &follow) {
  return RunWideProcess(ToWide(command_line, CP_ACP), command_line, prepare, follow);
}

ProcessEnd RunProcess(const std::wstring &command_line,
                      const std::function<bool(STARTUPINFOA *)> &prepare,
                      const std::function<void(const PROCESS_INFORMATION &)> &follow) {
  return RunWideProcess(command_line, ToNarrow(command_line, CP_UTF8), prepare, follow);
}

// The handles are captured by value and not owned: the caller keeps them open until RunProcess
// returns, retries included.
std::function<bool(STARTUPINFOA *)> WithStandardHandles(HANDLE input, HANDLE output, HANDLE error) {
  return [=](STARTUPINFOA *startup) {
    startup->dwFlags = STARTF_USESTDHANDLES;
    startup->hStdInput = input;
    startup->hStdOutput = output;
    startup->hStdError = error;
    return true;
  };
}

ProgramRun RunProgram(const std::string &command_line, const std::string &input) {
  return RunWideProgram(ToWide(command_line, CP_ACP), input);
}

ProgramRun RunProgram(const std::wstring &command_line, const std::string &input) {
  return RunWideProgram(command_line, input);
}

namespace {

ProgramRun RunWideProgram(const std::wstring &command_line, const std::string &input) {
  ProgramRun run = {false, 0, "", ""};
  Pipe in, out, err;
  const auto prepare = [&](STARTUPINFOA *startup) {
    // Drops what a refused attempt printed, so the result holds the last attempt's output alone.
    run.out.clear();
    run.err.clear();
    if (!in.Open(true) || !out.Open(false) || !err.Open(false)) return false;
    startup->dwFlags = STARTF_USESTDHANDLES;
    startup->hStdInput = in.child_end.get();
    startup->hStdOutput = out.child_end.get();
    startup->hStdError = err.child_end.get();
    return true;
  };
  const auto follow = [&](const PROCESS_INFORMATION &started) {
    // The child holds its own copies now: ours would keep the pipes from ending.
    in.child_end.reset();
    out.child_end.reset();
    err.child_end.reset();
    // Input, output and errors move at the same time. If one thread wrote all the input first, a
    // child blocked on a full output pipe would stop reading, and both sides would wait forever.
    std::thread writer([&] {
      DWORD written = 0;
      if (!input.empty()) {
        WriteFile(in.test_end.get(), input.data(), DWORD(input.size()), &written, nullptr);
      }
      // Closing the end is what tells the child its input is over, also when there was none to
      // write.
      in.test_end.reset();
    });
    std::thread error_reader([&] { run.err = ReadAll(err.test_end.get()); });
    run.out = ReadAll(out.test_end.get());
    error_reader.join();
    writer.join();
    // A child can close its output before it exits; the runner's check right after follow needs it
    // ended.
    WaitForSingleObject(started.hProcess, INFINITE);
  };
  const ProcessEnd end = RunProcess(command_line, prepare, follow);
  run.started = end.started;
  if (!run.started) return run;
  run.exit_code = end.exit_code;
  run.out = WithoutCr(run.out);
  run.err = WithoutCr(run.err);
  return run;
}

}  // namespace

std::string WriteScratchFile(const char *name, const std::string &bytes) {
  char directory[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, directory);
  // GetTempPathA ends the directory with a backslash, so the name is simply appended.
  const std::string path = std::string(directory) + name;
  WriteWholeFile(path, bytes);
  return path;
}
