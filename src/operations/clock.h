#pragma once
// Time as the operations see it. Tests replace it to run a 100-second erase
// time-out in milliseconds; the real clock waits by sleeping, never spinning.

#include <cstdint>
#include <functional>

namespace quelpa {

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds from an arbitrary fixed start, never going backwards.
    virtual std::int64_t now_ms() = 0;
    // Returns after at least `ms` milliseconds.
    virtual void wait_ms(int ms) = 0;
};

// The steady clock of the process. Its waits sleep in short steps and call
// the hook (if set) between them, so a thread with an event loop keeps
// handling its events while it waits.
class SystemClock : public Clock {
  public:
    std::int64_t now_ms() override;
    void wait_ms(int ms) override;
    void set_idle_hook(std::function<void()> hook) { idle_hook_ = std::move(hook); }

  private:
    std::function<void()> idle_hook_;
};

// A clock whose time moves only when someone waits on it: waits return at
// once and advance the time by the amount waited. For tests.
class ManualClock : public Clock {
  public:
    std::int64_t now_ms() override { return now_; }
    void wait_ms(int ms) override { now_ += ms > 0 ? ms : 0; }
    void advance(std::int64_t ms) { now_ += ms; }

  private:
    std::int64_t now_ = 0;
};

} // namespace quelpa
