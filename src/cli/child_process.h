#pragma once
// Another quelpa-cli started by this one, with its standard output collected
// and its standard error handed over line by line as it comes (the way the
// flash of several readers runs one program per reader). Its standard input
// is empty. child_process.cpp holds what every system shares, one file per
// operating system the system calls beneath it (child_process_os.h).

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cli {

// This program's own executable, for starting it again.
std::string ownProgram();

class ChildProcess {
  public:
    // Called from a reading thread with each line of the child's standard
    // error, without its line feed; calls for different children may come at
    // the same time.
    using LineHandler = std::function<void(const std::string& line)>;

    ChildProcess();
    ~ChildProcess(); // waits for the child
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` with `args` (the arguments after the program's name).
    // Empty on success, else why not.
    std::string start(const std::string& program, const std::vector<std::string>& args,
                      LineHandler onErrorLine);
    // Asks the child to stop as Ctrl-C does. Where a console delivers Ctrl-C
    // to every program attached to it (Windows), the child got it already and
    // this does nothing.
    void interrupt();
    // Whether the child has ended (does not wait).
    bool ended();
    // Waits until the child has ended and its output is read: its exit
    // status, or -1 when it did not end by itself.
    int wait();
    // Everything the child wrote on its standard output (complete after wait()).
    const std::string& output() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

} // namespace cli
