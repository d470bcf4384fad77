// The fatal-error stop: every failed file or console operation that the
// program does not handle in place ends it at once. The clean-up runs (exit
// hooks, latest first; the terminal is restored), then "Runtime error N"
// goes to standard error and N is the exit code.
#pragma once

constexpr int kErrorFileNotFound = 2;
constexpr int kErrorPathNotFound = 3;
constexpr int kErrorAccessDenied = 5;
constexpr int kErrorDiskRead = 100;
constexpr int kErrorDiskFull = 101;     // also a write that fell short
constexpr int kErrorNotANumber = 106;   // a number in a text file that is not a number

[[noreturn]] void FatalStop(int errorNumber);

// The DOS number of a host error (errno) is platform::DosErrorFromErrno
// (platform/dos_file.h).
