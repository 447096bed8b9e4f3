#pragma once
// Device discovery prints one diagnostic line ("FW:<identity>") on standard
// output. A device subcommand keeps its standard output for its results, so
// while it talks to the device that line goes to standard error instead.

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define QUELPA_DUP _dup
#define QUELPA_DUP2 _dup2
#define QUELPA_CLOSE _close
#else
#include <unistd.h>
#define QUELPA_DUP dup
#define QUELPA_DUP2 dup2
#define QUELPA_CLOSE close
#endif

namespace cli {

class StdoutToStderr {
  public:
    StdoutToStderr() {
        std::fflush(stdout);
        saved_ = QUELPA_DUP(1);
        if (saved_ >= 0)
            QUELPA_DUP2(2, 1);
    }
    ~StdoutToStderr() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            QUELPA_DUP2(saved_, 1);
            QUELPA_CLOSE(saved_);
        }
    }
    StdoutToStderr(const StdoutToStderr&) = delete;
    StdoutToStderr& operator=(const StdoutToStderr&) = delete;

  private:
    int saved_ = -1;
};

} // namespace cli
