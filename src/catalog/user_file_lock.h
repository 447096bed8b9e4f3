#pragma once
// The user's kept files (the imported DATs, the learned cards, the erase
// times) are changed by reading them, changing them in memory and renaming a
// new file over them. Two programs doing that at once would each write what
// they read plus their own change, and the first change would be lost. So
// every such change holds an exclusive lock on a lock file beside the kept
// file ("dats.tsv.lock") from before it reads the file until the new one is
// in place. Readers need no lock: the rename swaps whole files.

#include <chrono>
#include <memory>
#include <string>

#include "device/platform/file_lock.h"
#include "romtools/text.h"

namespace quelpa {

class UserFileLock {
  public:
    // Takes the lock of the kept file `file`, waiting for another holder up
    // to user_file_lock_wait(). When it cannot be had, held() is false and
    // error() says why ("<file>: another program (quelpa-cli, process 123)
    // is changing it; nothing was changed, try again").
    static UserFileLock take(const std::string& file);

    bool held() const { return lock_ != nullptr; }
    const std::string& error() const { return error_; }
    // error() as the window translates it (text.h).
    const Text& reason() const { return reason_; }

  private:
    std::unique_ptr<platform::FileLock> lock_;
    std::string error_;
    Text reason_{std::string()};
};

// How long taking the lock waits for another holder: a few seconds, which
// no change of a kept file comes near. Settable for tests.
std::chrono::milliseconds user_file_lock_wait();
void set_user_file_lock_wait(std::chrono::milliseconds wait);

} // namespace quelpa
