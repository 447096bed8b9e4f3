#include "clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace quelpa {

std::int64_t SystemClock::now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::wait_ms(int ms) {
    // Short sleeps keep the calling thread's events flowing without using
    // the processor while nothing happens.
    constexpr int step_ms = 10;
    const std::int64_t end = now_ms() + ms;
    for (;;) {
        if (idle_hook_)
            idle_hook_();
        const std::int64_t left = end - now_ms();
        if (left <= 0)
            break;
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::min<std::int64_t>(left, step_ms)));
    }
}

} // namespace quelpa
