#pragma once
// The operating system's side of ChildProcess, one file per system
// (child_process_posix.cpp, child_process_win32.cpp): starting the child,
// reading a pipe, passing Ctrl-C on and waiting. child_process.cpp holds what
// every system shares on top of these calls: the reading threads, the lines,
// the state of the child, the command line of a Windows program.

#include <cstddef>
#include <string>
#include <vector>

namespace cli::os {

#ifdef _WIN32
using Handle = void*; // a HANDLE
#else
using Handle = int; // a process id or a file descriptor
#endif

struct Started {
    Handle process{};
    Handle output{}; // reading end of the child's standard output
    Handle errors{}; // reading end of the child's standard error
};

// Starts `program` with `args` (the arguments after the program's name), its
// standard input empty. Empty on success, else why not.
std::string start(const std::string& program, const std::vector<std::string>& args,
                  Started& started);

// Reads up to `size` bytes of the pipe into `buffer`: 0 at its end or on an
// error.
std::size_t read(Handle pipe, char* buffer, std::size_t size);
void closePipe(Handle pipe);

// Passes Ctrl-C on to the child, where the system does not deliver it there
// itself.
void interrupt(Handle process);
// True when the child has ended, with its exit status (-1 when it did not end
// by itself); does not wait.
bool hasEnded(Handle process, int& status);
// Waits for the child to end: its exit status, or -1 when it did not end by
// itself.
int waitForEnd(Handle process);
// Lets go of an ended child.
void release(Handle process);

} // namespace cli::os

namespace cli {

// The command line from which a Windows program's C runtime reads back
// `program` and `args` as they are (UTF-8, as they are given).
std::string commandLine(const std::string& program, const std::vector<std::string>& args);

} // namespace cli
