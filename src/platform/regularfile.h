// Opening the files the program reads and writes (the session, the driver database, the printer
// driver library, the console font, output files) so that whatever stands at their names cannot
// stall it. An ordinary open of a FIFO waits for the other end for ever, and a terminal or another
// device would be read or written as though it were the file; these calls open without waiting
// (O_NONBLOCK), refuse anything but a regular file, and only then clear O_NONBLOCK again.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace woof {

// The error these calls give for a FIFO, a socket or a device: the name is there but is not a
// regular file. A directory gives EISDIR.
constexpr int kNotRegularFile = EINVAL;

// Opens `path` with `flags` (O_RDONLY, O_WRONLY or O_RDWR, with any of O_CREAT, O_EXCL, O_TRUNC,
// O_NOFOLLOW and O_APPEND; O_CLOEXEC and O_NOCTTY are always added), `mode` for a file it creates.
// O_TRUNC empties the file only once it is known to be a regular file. Returns 0 with `fd` set
// to an ordinary (blocking) descriptor, or an errno value with `fd` left at -1: kNotRegularFile,
// EISDIR, ELOOP for a symbolic link under O_NOFOLLOW, or what open(2) reported.
int OpenRegularFile(const std::string& path, int flags, int& fd, mode_t mode = 0666);

// Reads the whole of a regular file into `text`: 0, or an errno value as OpenRegularFile gives
// it, EFBIG when the file holds more than `maxBytes`, or what read(2) reported. `text` is empty
// after a failure.
int ReadRegularFile(const std::string& path, std::string& text, size_t maxBytes);

// For a writer that replaces a file by renaming a new one over it: 0 when nothing has the name
// `path` or a regular file has it (links followed), kNotRegularFile for a FIFO, a device or a
// socket and EISDIR for a directory, which the rename must leave alone.
int CheckReplaceable(const std::string& path);

// Whether `st` is the null device (the character device 1:3), wherever it is in the file system:
// what is written to it is dropped, and it must never be renamed or replaced.
bool IsNullDevice(const struct stat& st);
// Whether `path` leads (through links) to the null device.
bool NamesNullDevice(const std::string& path);

// The reason a call above failed, for a message after the file's name: "it is not a regular
// file", "it is a symbolic link" (ELOOP), otherwise the system's text of the errno value.
std::string OpenErrorText(int err);

}  // namespace woof
