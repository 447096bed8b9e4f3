#pragma once
// Exclusive locks on files of ours, across processes: the operating system
// releases a lock when its holder ends, however it ends (flock on Linux,
// LockFileEx on Windows). One implementation per OS, next to the platform
// file the build picks.

#include <memory>
#include <string>

namespace quelpa::platform {

// A lock that is held until the object is destroyed.
class FileLock {
public:
    virtual ~FileLock() = default;
};

enum class LockState {
    Taken,  // the lock is ours
    Busy,   // another open of the file holds it
    Failed  // the file could not be made or locked
};

// Creates `path` when needed and tries to take its lock without waiting.
// When taken, the file's text becomes `owner`; when busy, `current_owner`
// (if given) receives the text the holder stored. A lock file that its last
// holder removed before it was taken here is opened again, so two programs
// never both hold locks on different files of the same name.
// `reason` (if given) says why, when the state is Failed.
std::unique_ptr<FileLock> try_lock_file(const std::string& path, const std::string& owner,
                                        LockState& state, std::string* current_owner = nullptr,
                                        std::string* reason = nullptr);

// Tries, without waiting, to take the lock of the volume mounted at `root`:
// one lock per volume, whatever path, mount, user or environment a program
// reaches it by. On Linux an advisory lock on the volume's root folder, which
// every mount of it shares; on Windows a lock file in the folder all users
// share, named after the volume's serial number. When busy, `holder` gets
// "program\npid\n" of the holder as far as the system tells ("" when it does
// not); when failed, `reason` says why.
std::unique_ptr<FileLock> try_lock_volume(const std::string& root, const std::string& owner,
                                          LockState& state, std::string* holder,
                                          std::string* reason);

// A folder for this user's lock files: the per-user runtime folder, or one
// of our own in the temporary folder that only this user can use. Created
// when missing; empty when there is none.
std::string runtime_folder();

// This process: its program name (no folder) and its id.
std::string program_name();
long process_id();

// Whether a process with id `pid` still exists (also one of another user).
bool process_running(long pid);

} // namespace quelpa::platform
