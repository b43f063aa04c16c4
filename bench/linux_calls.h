// Linux system calls made directly from a Windows program under wine, for what Windows has no
// call for: dropping one file's pages from the page cache (posix_fadvise DONTNEED), and the
// bytes this process has had read from the disk (/proc/self/io). Wine runs the program's code as
// a Linux process, so the processor's system call instruction reaches Linux itself.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
inline long long LinuxCall(long long number, long long a, long long b, long long c, long long d) {
  long long result;
  register long long r10 asm("r10") = d;
  asm volatile("syscall"
               : "=a"(result)
               : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10)
               : "rcx", "r11", "memory");
  return result;
}
inline long long LinuxOpen(const char *path) {
  return LinuxCall(2, (long long)(intptr_t)path, 0, 0, 0);
}
inline long long LinuxRead(long long fd, char *bytes, long long size) {
  return LinuxCall(0, fd, (long long)(intptr_t)bytes, size, 0);
}
inline long long LinuxClose(long long fd) { return LinuxCall(3, fd, 0, 0, 0); }
// fadvise64(fd, 0, 0, POSIX_FADV_DONTNEED): the whole file.
inline long long LinuxDropPages(long long fd) { return LinuxCall(221, fd, 0, 0, 4); }
#else
// i386: int 0x80, the sixth argument in ebp, which the compiler keeps for itself.
inline long LinuxCall(long number, long a, long b, long c, long d, long e, long f) {
  long result;
  asm volatile(
      "pushl %7\n\t"
      "pushl %%ebp\n\t"
      "movl 4(%%esp), %%ebp\n\t"
      "int $0x80\n\t"
      "popl %%ebp\n\t"
      "addl $4, %%esp"
      : "=a"(result)
      : "a"(number), "b"(a), "c"(b), "d"(c), "S"(d), "D"(e), "m"(f)
      : "memory");
  return result;
}
// O_LARGEFILE (0x8000): a 32-bit open of a file past 2 GiB fails without it.
inline long LinuxOpen(const char *path) { return LinuxCall(5, (long)path, 0x8000, 0, 0, 0, 0); }
inline long LinuxRead(long fd, char *bytes, long size) {
  return LinuxCall(3, fd, (long)bytes, size, 0, 0, 0);
}
inline long LinuxClose(long fd) { return LinuxCall(6, fd, 0, 0, 0, 0, 0); }
// fadvise64_64(fd, offset 0, length 0, POSIX_FADV_DONTNEED), each 64-bit number in two registers.
inline long LinuxDropPages(long fd) { return LinuxCall(272, fd, 0, 0, 0, 0, 4); }
#endif

// read_bytes of /proc/self/io: what the disk has been asked for on this process's behalf,
// read-ahead included. -1 when it cannot be read.
inline long long BytesReadFromDisk() {
  const auto fd = LinuxOpen("/proc/self/io");
  if (fd < 0) return -1;
  char text[1024] = {};
  const auto size = LinuxRead(fd, text, sizeof text - 1);
  LinuxClose(fd);
  if (size <= 0) return -1;
  const char *field = std::strstr(text, "\nread_bytes: ");
  return field == nullptr ? -1 : std::strtoll(field + 13, nullptr, 10);
}
