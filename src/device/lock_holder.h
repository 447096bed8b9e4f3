#pragma once
// What a holder of one of our lock files writes into it, "program\npid\n",
// and reading that back: the reader's lock and the lock of a kept user file
// both say who holds them.

#include <string>

namespace quelpa {

// This process's text: its program name and id, each on a line.
std::string lock_owner_text();

struct LockHolder {
    std::string name; // printable ASCII ('?' for anything else), at most 64 characters;
                      // empty when the text names no program
    long pid = 0;     // 0 when the text has no process id
};

// The holder a lock file's text names.
LockHolder parse_lock_holder(const std::string& text);

} // namespace quelpa
