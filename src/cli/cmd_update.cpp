// quelpa-cli update [--yes]
// Brings the reader/writer's firmware up to the version built into the
// program, with the messages of the GUI's Update button and a progress bar.
#include "cli/cli.h"
#include "firmware/firmware_package.h"
#include "firmware/firmware_update.h"
#include "operations/clock.h"
#include "operations/reporter.h"
#include "romtools/html_text.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Messages on stderr, one a line; on a terminal a progress bar stays on the
// last line, cleared before each message and drawn again after it.
class CliReporter : public quelpa::Reporter {
  public:
    void show(const char* source, const std::string& tail) override { line(source + tail); }
    void show_raw(const std::string& text) override { line(text); }
    void progress(int ile, int max) override {
        // A run that ends before its first step shows no bar at all.
        if (!terminal_ || max <= 0 || (percent_ < 0 && ile >= max))
            return;
        percent_ = static_cast<int>(std::clamp<long>(100L * ile / max, 0, 100));
        draw();
    }
    bool cancelled() override { return cli::stopRequested(); }
    void done() {
        if (percent_ >= 0)
            std::fputc('\n', stderr);
        percent_ = -1;
    }

  private:
    void line(const std::string& text) {
        if (percent_ >= 0)
            std::fputs("\r\033[K", stderr);
        std::fprintf(stderr, "%s\n", cli::shown(quelpa::html_to_plain(text), true).c_str());
        if (percent_ >= 0)
            draw();
    }
    void draw() {
        constexpr int kWidth = 30;
        const int filled = percent_ * kWidth / 100;
        std::fprintf(stderr, "\rUpdating firmware [%s%s] %3d%%", std::string(filled, '#').c_str(),
                     std::string(kWidth - filled, ' ').c_str(), percent_);
        std::fflush(stderr);
    }
    const bool terminal_ = cli::isTerminal(stderr);
    int percent_ = -1; // -1: no bar on screen
};

// Writing firmware is the one operation that can leave the device unusable:
// on a terminal it runs only after the user says yes.
bool confirmed() {
    std::fprintf(stderr,
                 "This rewrites the firmware of the reader/writer. Do not unplug it or stop the\n"
                 "program until the update has ended. Continue? [y/N] ");
    std::fflush(stderr);
    char answer[16] = {};
    if (!std::fgets(answer, sizeof answer, stdin))
        return false;
    return answer[0] == 'y' || answer[0] == 'Y';
}

int runUpdate(const cli::Command& self, const std::vector<std::string>& args) {
    const cli::ParsedArgs a = cli::parseArgs(args, {{"--yes", false}});
    if (const int status = cli::checkArgs(self, a, {}); status >= 0)
        return status;
    if (const int status = cli::oneReader(self); status >= 0)
        return status;
    if (!a.has("--yes") && cli::isTerminal(stdin) && !confirmed())
        return cli::failure(self, "update cancelled; the device was not touched");

    cli::InterruptGuard guard;
    CliReporter reporter;
    quelpa::SystemClock clock;
    const int outcome =
        quelpa::run_firmware_update(reporter, clock, quelpa::builtin_firmware_package());
    reporter.done();
    return outcome == 1 ? cli::kExitOk : cli::kExitFailed;
}

const cli::CommandRegistrar registrar({
    "update",
    "bring the reader/writer's firmware up to the built-in version",
    "Usage: quelpa-cli update [--yes]\n"
    "\n"
    "Brings the reader/writer's firmware up to the version built into this\n"
    "program: checks the device's identity, version and boot loader, restarts it\n"
    "into its boot loader (about 5 seconds), rewrites the firmware pages that\n"
    "differ, verifying each, and restarts it into the new firmware. A device\n"
    "whose firmware is already current is left alone.\n"
    "\n"
    "Options:\n"
    "  --yes       do not ask for confirmation (asked only on a terminal)\n"
    "  -h, --help  this text\n"
    "\n"
    "Messages go to stderr. Exit status: 0 the firmware is current, 1 the update\n"
    "failed or was declined, 2 bad usage.\n",
    runUpdate,
});

} // namespace
