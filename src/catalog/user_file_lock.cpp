/*
 * Takes the exclusive lock that guards a change to a kept file, by trying a lock file beside it
 * until it is had, the attempt fails outright or the wait runs out. All three outcomes come back
 * in one object: a set lock_ means held, otherwise reason_ is the refusal for the window and
 * error_ the one for the command line. The length of the wait is a process-wide atomic, read once
 * for each take().
 */
#include "catalog/user_file_lock.h"

#include <atomic>
#include <filesystem>
#include <system_error>
#include <thread>

#include "device/lock_holder.h"
#include "romtools/utf8_path.h"

namespace quelpa {

namespace {

std::atomic<long long> g_wait_ms{5000};

// The holder's text: "program\npid\n".
Text describe_holder(const std::string& text) {
    const LockHolder holder = parse_lock_holder(text);
    // A holder text without a name gets the general wording, and a pid of zero or less is left
    // out, so a text that parses only in part still gives a full sentence.
    if (holder.name.empty())
        return Text("UserFiles", QT_TRANSLATE_NOOP("UserFiles", "another program"));
    if (holder.pid <= 0)
        return Text("UserFiles", QT_TRANSLATE_NOOP("UserFiles", "another program (%1)"),
                    {holder.name});
    return Text("UserFiles", QT_TRANSLATE_NOOP("UserFiles", "another program (%1, process %2)"),
                {holder.name, std::to_string(holder.pid)});
}

} // namespace

UserFileLock UserFileLock::take(const std::string& file) {
    UserFileLock taken;
    const std::string path = file + ".lock";
    std::error_code ec;
    // The error code overload keeps a filesystem error from throwing; the lock attempt below
    // decides the outcome.
    std::filesystem::create_directories(pathFromUtf8(file).parent_path(), ec);
    const std::string owner = lock_owner_text();
    // A steady clock, so that setting the system time neither shortens nor stretches the wait.
    const auto until = std::chrono::steady_clock::now() + user_file_lock_wait();
    for (;;) {
        platform::LockState state = platform::LockState::Failed;
        std::string holder, reason;
        taken.lock_ = platform::try_lock_file(path, owner, state, &holder, &reason);
        if (state == platform::LockState::Taken && taken.lock_)
            return taken;
        // Keeps held() false on both refusals below.
        taken.lock_.reset();
        if (state == platform::LockState::Failed) {
            taken.reason_ = Text("UserFiles",
                                 QT_TRANSLATE_NOOP("UserFiles", "%1: cannot be locked for the "
                                                                "change (%2); nothing was changed"),
                                 {file, path});
            // The command line also says what the system said; the window
            // names the lock file only, in the user's language.
            taken.error_ = file + ": cannot be locked for the change (" +
                           (reason.empty() ? path : reason) + "); nothing was changed";
            return taken;
        }
        // Checked after a try, so a wait of zero still makes one attempt.
        if (std::chrono::steady_clock::now() >= until) {
            taken.reason_ =
                Text("UserFiles",
                     QT_TRANSLATE_NOOP("UserFiles",
                                       "%1: %2 is changing it; nothing was changed, try again"),
                     {file, describe_holder(holder)});
            taken.error_ = english(taken.reason_);
            return taken;
        }
        // A change of a kept file takes milliseconds: poll often.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::chrono::milliseconds user_file_lock_wait() {
    return std::chrono::milliseconds(g_wait_ms.load());
}

void set_user_file_lock_wait(std::chrono::milliseconds wait) {
    g_wait_ms.store(wait.count());
}

} // namespace quelpa
