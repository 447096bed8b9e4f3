#pragma once
// One program at a time per reader/writer. Every operation that sends
// commands or reads the card holds this lock for its whole run, so a second
// program (another window, a script, the command line) can never mix its
// commands into a running flash or read a card in the middle of one.
//
// The lock belongs to the reader's volume itself, so every program meets on
// it whatever path, mount, user or environment it reaches the reader by: on
// Linux an advisory lock on the volume's root folder (nothing is written on
// the drive), on Windows a lock file named after the volume's serial number
// in the folder all users share. A reader emulated inside this process has a
// lock file of its own in the user's runtime folder. The system releases the
// lock when the holder ends, however it ends.

#include <memory>
#include <string>

#include "device/platform/file_lock.h"

namespace quelpa {

class ReaderLock {
public:
    enum class State {
        None,  // not tried yet
        Held,  // ours until this object goes
        Busy,  // another program holds it; holder() names it
        Failed // the lock could not be taken; reason() says why
    };

    ReaderLock() = default;
    // Tries once, without waiting, to take the lock of the volume at `root`.
    static ReaderLock take(const std::string& root);

    State state() const { return state_; }
    bool held() const { return state_ == State::Held; }
    // The holder of a busy lock as it names itself: "quelpa-cli (process 1234)".
    const std::string& holder() const { return holder_; }
    // Whether the process holder() names has ended while the lock is still
    // held: a program it started inherited the open lock and holds it now.
    bool holder_ended() const { return holder_ended_; }
    // What was locked: the lock file's path, or the volume's root.
    const std::string& path() const { return path_; }
    // Why a Failed lock could not be taken.
    const std::string& reason() const { return reason_; }

private:
    std::unique_ptr<platform::FileLock> lock_;
    State state_ = State::None;
    std::string holder_;
    bool holder_ended_ = false;
    std::string path_;
    std::string reason_;
};

// The lock file of a reader emulated inside this process, at `root` (told
// apart by the process and its platform). Empty when there is no folder for
// lock files.
std::string reader_lock_path(const std::string& root);

// Whether an operation that finds the reader in use waits for it (the
// command line's --wait) instead of giving up at once. Set before the
// operation starts.
void set_wait_for_reader(bool wait);
bool wait_for_reader();

} // namespace quelpa
