/*
 * Builds and parses the two-line text naming a lock's holder; without a non-empty first line ended
 * by a newline, the parsed holder stays empty.
 */
#include "device/lock_holder.h"

#include "device/platform/file_lock.h"

#include <algorithm>
#include <cstdio>

namespace quelpa {

std::string lock_owner_text() {
    return platform::program_name() + "\n" + std::to_string(platform::process_id()) + "\n";
}

LockHolder parse_lock_holder(const std::string& text) {
    LockHolder holder;
    const std::size_t end = text.find('\n');
    if (end == std::string::npos || end == 0)
        return holder;
    for (char c : text.substr(0, std::min<std::size_t>(end, 64)))
        holder.name += (c >= ' ' && c <= '~') ? c : '?';
    long pid = 0;
    // A missing, zero or negative id leaves pid at 0.
    if (std::sscanf(text.c_str() + end + 1, "%ld", &pid) == 1 && pid > 0)
        holder.pid = pid;
    return holder;
}

} // namespace quelpa
