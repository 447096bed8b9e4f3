// Every fault quelpa-emu can inject against every device operation, from the
// window (offscreen, the real buttons and workers) and from quelpa-cli, each
// cell on a fresh mount of its own. A cell passes when the operation ends
// within its hard limit with the outcome the table expects (failure with its
// message, or the success a harmless fault allows), and an existing output
// file (the dump's target, the flash's input) is left as it was whenever no
// success is reported. Writes the table with its results as Markdown to the
// path given as the first argument.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "console.h"
#include "device/platform/platform.h"
#include "device/reader_lock.h"
#include "dialogs.h"
#include "emu_mount.h"
#include "gui.h"
#include "operations/clock.h"
#include "workers/dumpthread.h"
#include "workers/flashthread.h"
#include "workers/upfwthread.h"

namespace {

using flashtest::EmuMount;
using flashtest::read_text;

enum class Op { Info, Dump, Flash, Update };
enum class Path { Gui, Cli, SecondUser };
enum class Want { Fail, Ok, Either, NotApplicable };

const char* op_name(Op op) {
    switch (op) {
    case Op::Info:
        return "Info";
    case Op::Dump:
        return "Dump";
    case Op::Flash:
        return "Flash";
    case Op::Update:
        return "Update";
    }
    return "?";
}

// Time as the operations see it, running `factor` times faster than the
// wall: a 100 s erase time-out passes in 100/factor s, a device that needs
// 300 ms for one write looks like it needs 300 × factor ms. Only for the
// cells whose point is one of the operation's own time-outs.
class FastClock : public quelpa::Clock {
  public:
    explicit FastClock(int factor) : factor_(factor) {}
    std::int64_t now_ms() override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start_)
                   .count() *
               factor_;
    }
    void wait_ms(int ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, ms / factor_)));
    }

  private:
    const int factor_;
    const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

constexpr int kFastFactor = 20;

struct Cell {
    Want want = Want::Fail;
    std::string message;              // must show up in the output (GUI console or CLI stderr)
    std::vector<std::string> options; // the fault's emulator options
    bool fast_clock = false;          // GUI: run on FastClock
    std::string why;                  // not applicable: the reason; else a note
    std::string cli_why;              // the CLI column not run: the reason
    bool real_clock = false;          // GUI Update: the real clock, not the fast one
};

struct Fault {
    std::string name;
    std::string what;
    std::map<Op, Cell> cells;
};

// The card in the device for each operation, without faults.
std::vector<std::string> base_options(Op op, const std::string& dir) {
    switch (op) {
    case Op::Info:
    case Op::Dump:
        return {"--card=hucard", "--demo-image", "--restart-ms=100"};
    case Op::Flash:
        return {"--card=flash-v1", "--image=" + dir + "/card.bin", "--erase-ms=50",
                "--sector-erase-ms=5", "--restart-ms=100"};
    case Op::Update:
        return {"--restart-ms=100"};
    }
    return {};
}

Cell fail(std::string message, std::vector<std::string> options, std::string note = {}) {
    Cell c;
    c.message = std::move(message);
    c.options = std::move(options);
    c.why = std::move(note);
    return c;
}
Cell ok(std::string message, std::vector<std::string> options, std::string note) {
    Cell c = fail(std::move(message), std::move(options), std::move(note));
    c.want = Want::Ok;
    return c;
}
Cell na(std::string why) {
    Cell c;
    c.want = Want::NotApplicable;
    c.why = std::move(why);
    return c;
}

const char kNoDevice[] = "Can not find device.";
const char kDumpFail[] = "Dump rom fail!";
const char kWriteTimeout[] = "Flash time out at: ";
const char kNoCardLine[] = "Can not detected cartridge info";
const char kCardLine[] = "PCE Cartridge";

std::vector<Fault> fault_table() {
    const std::string fw_only = "reads of DUMP.ROM only; the update reads VARNOKIO.DMP";
    const std::string update_only = "firmware mode only; normal-mode operations never send it";
    const std::string dump_by_time =
        "a HuCard dump sends no command, so the device goes away by time (1 ms after it came "
        "up, before the run); a device lost during the reads is the failing-read row";
    std::vector<Fault> t;
    t.push_back({"unplug (vanish)",
                 "the drive goes away after N commands",
                 {{Op::Info, fail(kNoCardLine, {"--unplug-after-commands=1"},
                                  "the report goes on with an empty buffer")},
                  {Op::Dump, fail("", {"--unplug-after-ms=1"}, dump_by_time)},
                  {Op::Flash, fail("", {"--unplug-after-commands=40"})},
                  {Op::Update, fail("", {"--unplug-after-commands=2"})}}});
    t.push_back({"unplug (I/O errors)",
                 "files stay listed, every read and write fails",
                 {{Op::Info, fail(kNoCardLine, {"--unplug-after-commands=1", "--unplug-mode=fail"},
                                  "the report goes on with an empty buffer")},
                  {Op::Dump, fail("", {"--unplug-after-ms=1", "--unplug-mode=fail"}, dump_by_time)},
                  {Op::Flash, fail("", {"--unplug-after-commands=40", "--unplug-mode=fail"})},
                  {Op::Update, fail("", {"--unplug-after-commands=2", "--unplug-mode=fail"})}}});
    t.push_back({"short read",
                 "every DUMP.ROM read returns fewer bytes",
                 {{Op::Info, fail(kNoCardLine, {"--short-reads=1"})},
                  {Op::Dump, fail(kDumpFail, {"--short-reads=1"})},
                  {Op::Flash, fail("", {"--short-reads=1"})},
                  {Op::Update, na(fw_only)}}});
    t.push_back({"failing read",
                 "every DUMP.ROM read fails",
                 {{Op::Info, fail(kNoCardLine, {"--failing-reads=1"})},
                  {Op::Dump, fail(kDumpFail, {"--failing-reads=1"})},
                  {Op::Flash, fail("", {"--failing-reads=1"})},
                  {Op::Update, na(fw_only)}}});
    const std::string no_command = "the dump starts the card before reading it (so a flash card "
                                   "is read from its first window): without commands it reads "
                                   "nothing";
    const char kNoCommandDump[] = "Can not send commands to the device; the card was not read.";
    const std::string info_reads = "Info only reads after OP_CARD_START; the card still shows in "
                                   "DUMP.ROM, so the report is right";
    t.push_back({"CMD.CMD cannot be created",
                 "opening CMD.CMD for writing fails",
                 {{Op::Info, ok(kCardLine, {"--cmd-create-fails"}, info_reads)},
                  {Op::Dump, fail(kNoCommandDump, {"--cmd-create-fails"}, no_command)},
                  {Op::Flash, fail("", {"--cmd-create-fails"})},
                  {Op::Update, fail("", {"--cmd-create-fails"})}}});
    t.push_back({"failed write",
                 "writes of CMD.CMD fail",
                 {{Op::Info, ok(kCardLine, {"--cmd-write-fails"}, info_reads)},
                  {Op::Dump, fail(kNoCommandDump, {"--cmd-write-fails"}, no_command)},
                  {Op::Flash, fail("", {"--cmd-write-fails"})},
                  {Op::Update, fail("", {"--cmd-write-fails"})}}});
    {
        Fault f{"slow piece", "every CMD.CMD write takes a while", {}};
        f.cells[Op::Info] = ok(kCardLine, {"--write-delay-ms=50"}, "slow but within every limit");
        f.cells[Op::Dump] =
            ok("Dump rom success!", {"--write-delay-ms=50"}, "slow but within every limit");
        Cell flash = fail("", {"--write-delay-ms=300"},
                          "300 ms per write on a clock 20 times fast: 6 s, over the 5 s piece "
                          "limit, so \"" +
                              std::string(kWriteTimeout) +
                              "\"; when the late "
                              "device has not yet answered the key request the run stops before "
                              "writing instead (\"Can not read the device key; nothing was written "
                              "to the card.\")");
        flash.fast_clock = true;
        flash.cli_why = "the emulator delays every write alike, so a piece over 5 s needs 5 s "
                        "for every command before it; reached in the GUI column on a fast clock";
        f.cells[Op::Flash] = flash;
        Cell update = fail("", {"--write-delay-ms=50"},
                           "the firmware link reads each reply right after its write; a device "
                           "that answers 50 ms late can give stale replies: then the update stops "
                           "with a failure (a page check that does not match is never taken for "
                           "success), else it ends well; either way no crash, no hang");
        update.want = Want::Either;
        f.cells[Op::Update] = update;
        t.push_back(f);
    }
    {
        Fault f{"erase never ends", "a started flash erase never ends", {}};
        f.cells[Op::Info] = na("Info never erases");
        f.cells[Op::Dump] = na("Dump never erases");
        Cell flash = fail("", {"--erase-never-finishes"},
                          "the 100 s erase limit on a clock 20 times fast: 5 s");
        flash.fast_clock = true;
        flash.cli_why = "the CLI waits the real 100 s; the same operation code reaches the "
                        "limit in the GUI column on a fast clock";
        f.cells[Op::Flash] = flash;
        f.cells[Op::Update] = na("the update erases firmware pages, not the card");
        t.push_back(f);
    }
    t.push_back({"page fails its check",
                 "writes to firmware page 5 never arrive",
                 {{Op::Info, na(update_only)},
                  {Op::Dump, na(update_only)},
                  {Op::Flash, na(update_only)},
                  {Op::Update, fail("Upgrade firmware failed!", {"--bad-firmware-page=5"})}}});
    t.push_back({"restart never returns",
                 "after a restart the drive stays away",
                 {{Op::Info, na("normal-mode operations never restart the device")},
                  {Op::Dump, na("normal-mode operations never restart the device")},
                  {Op::Flash, na("normal-mode operations never restart the device")},
                  {Op::Update, fail("Update init error.", {"--restart-never-returns"})}}});
    Cell bitflip_flash = fail("", {"--bit-flips=1"},
                              "the card never reads empty: the 100 s erase limit, on a clock 20 "
                              "times fast");
    bitflip_flash.fast_clock = true;
    bitflip_flash.cli_why = "the CLI waits the real 100 s erase limit; the GUI column reaches it";
    t.push_back({"bit flips",
                 "every DUMP.ROM read has one bit flipped",
                 {{Op::Info, ok(kCardLine, {"--bit-flips=1"},
                                "undetectable: one flipped bit is a plausible card byte")},
                  {Op::Dump, ok("Recovered by re-reads: ", {"--bit-flips=1"},
                                "each read flips a different bit: the re-reads of the blocks "
                                "the passes disagree on outvote every flipped byte")},
                  {Op::Flash, bitflip_flash},
                  {Op::Update, na(fw_only)}}});
    const std::string dump_only = "a fault of reading the card: the dump's row";
    t.push_back({"transient flip",
                 "the first read of card address 0x1000 has a bit flipped",
                 {{Op::Info, na(dump_only)},
                  {Op::Dump, ok("Recovered by re-reads: ",
                                {"--bit-flips-range=0x1000-0x1000", "--bit-flips-reads=1"},
                                "the second pass disagrees on one block; three re-reads more "
                                "outvote the flipped byte")},
                  {Op::Flash, na(dump_only)},
                  {Op::Update, na(dump_only)}}});
    t.push_back(
        {"dirty contact",
         "card address 0x1000 reads differently on every read",
         {{Op::Info, na(dump_only)},
          {Op::Dump, ok("Recovered by re-reads: ",
                        {"--bit-flips-range=0x1000-0x1000", "--bit-flips-bits=0,1,2,3,4,5,6,7"},
                        "the 32 KiB card lies 32 times in the 1 MiB window: its other "
                        "copies outvote the contact, and the card is saved as it is")},
          {Op::Flash, na(dump_only)},
          {Op::Update, na(dump_only)}}});
    t.push_back({"dirty contact, no copy",
                 "the same contact on a 1 MiB card, which the window holds once",
                 {{Op::Info, na(dump_only)},
                  {Op::Dump, fail("Unstable: no value of these image bytes has a clear majority",
                                  {"--image=@DIR@/wide.bin", "--bit-flips-range=0x1000-0x1000",
                                   "--bit-flips-bits=0,1,2,3,4,5,6,7"},
                                  "no value of the byte has a clear majority of its reads, and "
                                  "no copy of it stands in for them: nothing is saved")},
                  {Op::Flash, na(dump_only)},
                  {Op::Update, na(dump_only)}}});
    Cell dead_line_flash = fail("Erase chip time out...", {"--dead-data-line=3"},
                                "an erased byte reads 0xF7, never 0xFF: the 100 s erase limit, "
                                "on a clock 20 times fast");
    dead_line_flash.fast_clock = true;
    dead_line_flash.cli_why = "the CLI waits the real 100 s erase limit; the GUI column reaches it";
    t.push_back({"dead data line",
                 "data line D3 reads 0 on every read of the card (a dead contact)",
                 {{Op::Info, na(dump_only)},
                  {Op::Dump, fail("Data line D3 (card edge pin 19) reads 0 in every byte",
                                  {"--dead-data-line=3"},
                                  "the reads agree, but D3 never changes across the image: the "
                                  "line and its pin are named, the image is suspect and nothing "
                                  "is saved")},
                  {Op::Flash, dead_line_flash},
                  {Op::Update, na(fw_only)}}});
    t.push_back({"stuck address line",
                 "address line A3 is held high on every read of the card",
                 {{Op::Info, na(dump_only)},
                  {Op::Dump, fail("Address line A3 (card edge pin 11) looks stuck",
                                  {"--stuck-address-line=3:1"},
                                  "each 16 bytes of the card read as their last 8 twice: the line "
                                  "and its pin are named, the image is suspect and nothing is "
                                  "saved")},
                  {Op::Flash, fail("can not find flash cart.", {"--stuck-address-line=3:1"},
                                   "the chip's identification is read at other addresses: no "
                                   "flash chip answers")},
                  {Op::Update, na(fw_only)}}});
    t.push_back({"update-begin cannot be written",
                 "the write carrying OP_UPDATE_BEGIN fails",
                 {{Op::Info, na(update_only)},
                  {Op::Dump, na(update_only)},
                  {Op::Flash, na(update_only)},
                  {Op::Update, fail("Update init error.", {"--update-begin-fails"})}}});
    const std::string not_flash = "only a flash card erases";
    t.push_back(
        {"erase still running",
         "the flash card comes up still erasing for 3 s, as a "
         "flash stopped during its erase leaves it",
         {{Op::Info, fail("The flash chip is busy", {"--card=flash-v3", "--erase-running-ms=3000"},
                          "status bytes are neither a chip id nor card data: "
                          "the report says so and probes nothing")},
          {Op::Dump, fail("The flash card is blank", {"--card=flash-v3", "--erase-running-ms=3000"},
                          "the dump waits for the erase, then finds the card blank: "
                          "nothing to save, the output is left alone")},
          {Op::Flash, ok("Flash finished", {"--erase-running-ms=3000"},
                         "the flash waits for the erase before its probe, then writes "
                         "and verifies")},
          {Op::Update, na(not_flash)}}});
    {
        Fault f{"slow restart",
                "after a restart the drive is away for 12 s (a desktop that "
                "mounts it again late)",
                {}};
        const std::string normal = "normal-mode operations never restart the device";
        f.cells[Op::Info] = na(normal);
        f.cells[Op::Dump] = na(normal);
        f.cells[Op::Flash] = na(normal);
        Cell update = ok("Update firmware successful.", {"--restart-ms=12000"},
                         "the update looks for the boot loader up to 30 s after its countdown");
        update.real_clock = true;
        f.cells[Op::Update] = update;
        t.push_back(f);
    }
    t.push_back({"empty slot",
                 "no card: every byte of the slot reads 0xFF",
                 {{Op::Info, fail("No card answers", {"--card=none"})},
                  {Op::Dump, fail("No card answers", {"--card=none"},
                                  "erased bytes are never saved as a dump")},
                  {Op::Flash, fail("No card answers", {"--card=none"},
                                   "the window says so before it asks for a file")},
                  {Op::Update, na("the update talks to the reader, not to the card")}}});
    const std::vector<std::string> alternating = {"--card=flash-v3",
                                                  "--image=@DIR@/alternating.bin"};
    t.push_back({"data like a busy chip",
                 "a flash card whose first 512 bytes alternate 0x00 and "
                 "0x40 (the toggle bit changing from byte to byte)",
                 {{Op::Info, ok("Flash type: V3(support sf2).", alternating,
                                "it reads the same twice: card data, not a busy chip")},
                  {Op::Dump, ok("Dump rom success!", alternating, "read at once, no wait")},
                  {Op::Flash, ok("Flash finished", alternating, "erased and written at once")},
                  {Op::Update, na(not_flash)}}});
    t.push_back({"boot loader",
                 "the device comes up in its boot loader (an update that did "
                 "not finish)",
                 {{Op::Info, fail("A reader/writer is in its boot loader: BOOT0301",
                                  {"--boot-loader-mode"}, "says that Update finishes the job")},
                  {Op::Dump, fail("in its boot loader", {"--boot-loader-mode"},
                                  "the window says it as Info does, before it asks for a file")},
                  {Op::Flash, fail("in its boot loader", {"--boot-loader-mode"},
                                   "the window says it as Info does, before it asks for a file")},
                  {Op::Update, ok("Update firmware successful.", {"--boot-loader-mode"},
                                  "the update finishes the job")}}});
    return t;
}

struct Result {
    bool pass = false;
    std::string seen; // what happened, one line
};

std::string one_line(const std::string& text, std::size_t max = 90) {
    std::string out;
    for (char c : text)
        out += (c == '\n' || c == '\r' || c == '|') ? ' ' : c;
    return out.size() > max ? out.substr(0, max) + "…" : out;
}

std::string last_message(const std::string& text) {
    std::istringstream in(text);
    std::string line, last;
    while (std::getline(in, line))
        if (line.find_first_not_of(" \t") != std::string::npos && line.rfind("---", 0) != 0 &&
            line.find('#') == std::string::npos && line.rfind(">Failure!", 0) != 0 &&
            line.rfind(">Success!", 0) != 0)
            last = line;
    return last;
}

bool write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return bool(out);
}

std::string pattern(std::size_t n, int seed) {
    std::string b(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<char>((i * 37 + (i >> 8) * 5 + static_cast<std::size_t>(seed)) & 0xFF);
    return b;
}

// Bytes with no repeat at all: a card the 1 MiB window holds once.
std::string noise(std::size_t n, std::uint32_t seed) {
    std::string b(n, '\0');
    for (char& c : b) {
        seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
        c = static_cast<char>(seed & 0xFF);
    }
    return b;
}

// Runs quelpa-cli with a hard limit; the exit status, or -1 when killed.
int run_cli(const std::vector<std::string>& args, const std::string& device,
            const std::string& out_path, int limit_ms, bool& hung) {
    hung = false;
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QUELPA_DEVICE", device.c_str(), 1);
        const int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int nul = open("/dev/null", O_RDONLY);
        dup2(nul, STDIN_FILENO);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        std::vector<char*> argv;
        std::string cli = QUELPA_CLI;
        argv.push_back(cli.data());
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    QElapsedTimer timer;
    timer.start();
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (timer.elapsed() > limit_ms) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            hung = true;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

struct Chooser : dialogs::Provider {
    QString answer;
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return answer;
    }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return answer;
    }
    // Update asks first: yes.
    bool question(QWidget*, const QString&, const QString&) override { return true; }
};

// Hard limit of one cell: the operation's own time-outs plus a margin.
int limit_ms(Op op, const Cell& c) {
    if (op == Op::Update)
        return 70000; // 5 s countdown + up to 30 s for the boot loader + 24 pages
    if (c.fast_clock)
        return 30000; // 100 s / 20 + the slow commands before it
    return 20000;
}

class Matrix {
  public:
    Matrix() { dialogs::install(&chooser_); }
    ~Matrix() { dialogs::install(nullptr); }

    Result run(Op op, Path path, const Cell& cell) {
        EmuMount mount;
        const std::string dir = mount.base;
        const std::string card = pattern(131072, 9);
        const std::string image = pattern(131072, 3);
        const std::string old_dump = "an earlier dump that must survive a failed one";
        write_file(dir + "/card.bin", card);
        write_file(dir + "/game.pce", image);
        write_file(dir + "/old.pce", old_dump);
        std::string alternating = card;
        for (std::size_t i = 0; i < 512; ++i)
            alternating[i] = static_cast<char>(i % 2 ? 0x40 : 0x00);
        write_file(dir + "/alternating.bin", alternating);
        write_file(dir + "/wide.bin", noise(0x100000, 2463534242u));

        std::vector<std::string> options = base_options(op, dir);
        options.push_back("--trace=" + dir + "/trace");
        for (std::string option : cell.options) {
            // A cell's own card image replaces the operation's.
            if (option.rfind("--image=", 0) == 0) {
                option = "--image=" + dir + option.substr(option.find("@DIR@") + 5);
                options.erase(std::remove_if(options.begin(), options.end(),
                                             [](const std::string& o) {
                                                 return o == "--demo-image" ||
                                                        o.rfind("--image=", 0) == 0;
                                             }),
                              options.end());
            }
            options.push_back(option);
        }
        if (const std::string why = mount.start(options); !why.empty())
            return {false, "emulator did not start: " + one_line(why)};

        Result r = path == Path::Cli          ? run_cli_cell(op, cell, mount)
                   : path == Path::SecondUser ? run_second_user_cell(op, mount)
                                              : run_gui_cell(op, cell, mount);

        mount.stop();
        // Files the run must not have touched unless it reported success.
        const bool reported_ok = r.seen.rfind("success", 0) == 0;
        if (read_text(dir + "/game.pce") != image) {
            r.pass = false;
            r.seen += "; the flash's input file changed";
        }
        if (op == Op::Dump && !reported_ok && read_text(dir + "/old.pce") != old_dump) {
            r.pass = false;
            r.seen += "; the existing output file was destroyed";
        }
        std::remove((dir + "/card.bin").c_str());
        std::remove((dir + "/alternating.bin").c_str());
        std::remove((dir + "/game.pce").c_str());
        std::remove((dir + "/old.pce").c_str());
        std::remove((dir + "/out.txt").c_str());
        std::remove((dir + "/trace").c_str());
        return r;
    }

  private:
    Result judge(const Cell& cell, bool succeeded, const std::string& output,
                 const std::string& outcome) {
        Result r;
        const std::string shown = cell.message.empty() ? last_message(output) : cell.message;
        const bool message_ok =
            cell.message.empty() || output.find(cell.message) != std::string::npos;
        const bool outcome_ok = cell.want == Want::Either || (cell.want == Want::Ok) == succeeded;
        r.pass = message_ok && outcome_ok;
        r.seen = std::string(succeeded ? "success" : "failure") + ", " + outcome + ", \"" +
                 one_line(shown, 60) + "\"";
        if (!message_ok)
            r.seen += " (expected \"" + cell.message + "\" in: " + one_line(output, 300) + ")";
        return r;
    }

    static std::vector<std::string> cli_args(Op op, const std::string& dir) {
        switch (op) {
        case Op::Info:
            return {"info"};
        case Op::Dump:
            return {"dump", dir + "/old.pce"};
        case Op::Flash:
            return {"flash", dir + "/game.pce"};
        case Op::Update:
            return {"update", "--yes"};
        }
        return {};
    }

    // quelpa-cli, then the window, while this program holds the reader: each
    // must fail at once and send nothing, whatever the fault (a device
    // already gone fails without finding it).
    Result run_second_user_cell(Op op, const EmuMount& mount) {
        const std::string dir = mount.base;
        char resolved[PATH_MAX];
        const std::string root =
            realpath(mount.mountpoint.c_str(), resolved) ? resolved : mount.mountpoint;
        const quelpa::ReaderLock held = quelpa::ReaderLock::take(root);
        std::vector<std::string> args = cli_args(op, dir);
        if (op == Op::Dump)
            args.push_back("--force");
        bool hung = false;
        const std::string out = dir + "/out.txt";
        const int status = run_cli(args, mount.mountpoint, out, 10000, hung);
        const std::string text = read_text(out);
        const std::string busy = "The reader/writer is in use by another program: ";
        const bool told =
            text.find(busy) != std::string::npos || text.find("Can not") != std::string::npos;
        // The trace also notes the device's own events (going away, coming back).
        bool nothing_sent = true;
        std::istringstream trace(read_text(dir + "/trace"));
        for (std::string line; std::getline(trace, line);)
            nothing_sent = nothing_sent && (line == "UNPLUGGED" || line.rfind("BACK ", 0) == 0);
        // The window says what the command line said: who holds the reader,
        // or that no reader was found.
        const Cell in_use =
            fail(text.find(busy) != std::string::npos ? busy : std::string("Can not"), {});
        const Result window = run_gui_cell(op, in_use, mount);
        bool window_sent_nothing = true;
        std::istringstream after(read_text(dir + "/trace"));
        for (std::string line; std::getline(after, line);)
            window_sent_nothing =
                window_sent_nothing && (line == "UNPLUGGED" || line.rfind("BACK ", 0) == 0);
        Result r;
        r.pass = held.held() && !hung && status == 1 && told && nothing_sent && window.pass &&
                 window_sent_nothing;
        r.seen = "CLI " + std::string(hung ? "hung" : "exit " + std::to_string(status)) + ", \"" +
                 one_line(last_message(text), 60) + "\"; window " + window.seen +
                 (nothing_sent && window_sent_nothing ? "; nothing sent" : "; COMMANDS SENT");
        return r;
    }

    Result run_cli_cell(Op op, const Cell& cell, const EmuMount& mount) {
        const std::string dir = mount.base;
        std::vector<std::string> args = cli_args(op, dir);
        if (op == Op::Dump && cell.want == Want::Ok)
            args.push_back("--force");
        else if (op == Op::Dump)
            args.push_back("--force"); // the fault, not the refusal, must stop it
        bool hung = false;
        const std::string out = dir + "/out.txt";
        const int status = run_cli(args, mount.mountpoint, out, limit_ms(op, cell), hung);
        const std::string text = read_text(out);
        if (hung)
            return {false, "hung: killed after " + std::to_string(limit_ms(op, cell) / 1000) +
                               " s; " + one_line(text, 200)};
        if (status > 1)
            return {false, "exit status " + std::to_string(status) + ": " + one_line(text, 200)};
        return judge(cell, status == 0, text, "exit " + std::to_string(status));
    }

    Result run_gui_cell(Op op, const Cell& cell, const EmuMount& mount) {
        quelpa::platform::restrict_to(mount.mountpoint);
        Gui g;
        FastClock fast(kFastFactor);
        if (!cell.real_clock)
            g.upFWThread->setClock(&fast); // the 5 s countdown in 250 ms
        if (cell.fast_clock)
            g.flashThread->setClock(&fast);
        Worker* worker = nullptr;
        QPushButton* button = nullptr;
        switch (op) {
        case Op::Info:
            button = g.infoButton;
            break;
        case Op::Dump:
            worker = g.dumpThread;
            button = g.dumpButton;
            chooser_.answer = QString::fromStdString(mount.base + "/old.pce");
            break;
        case Op::Flash:
            worker = g.flashThread;
            button = g.flashButton;
            chooser_.answer = QString::fromStdString(mount.base + "/game.pce");
            break;
        case Op::Update:
            worker = g.upFWThread;
            button = g.updateButton;
            break;
        }
        const int before = g.console->toPlainText().size();
        Result r;
        if (!worker) {
            button->click(); // Info runs on the GUI thread
            const std::string text = g.console->toPlainText().mid(before).toStdString();
            // Info has no outcome code: a fault shows in what the report
            // says (the no-device line, or no card found).
            r = judge(cell, cell.want == Want::Ok, text, "report");
        } else {
            // Outcomes arrive queued on this thread, never written by the
            // worker's thread while this one reads them.
            std::vector<int> ended;
            QObject receiver;
            QObject::connect(
                worker, &Worker::error, &receiver, [&ended](int err) { ended.push_back(err); },
                Qt::QueuedConnection);
            button->click();
            QElapsedTimer timer;
            timer.start();
            if (button->isEnabled()) {
                // The window looked at the reader and the card before it
                // asked for a file, and found nothing to run on: it said why
                // and started no run.
                const std::string text = g.console->toPlainText().mid(before).toStdString();
                r = judge(cell, false, text, "not started");
                g.upFWThread->setClock(nullptr);
                g.flashThread->setClock(nullptr);
                quelpa::platform::restrict_to({});
                return r;
            }
            while (ended.empty() && timer.elapsed() < limit_ms(op, cell)) {
                QApplication::processEvents(QEventLoop::AllEvents, 50);
                QThread::msleep(10);
            }
            if (ended.empty()) {
                quelpa::platform::restrict_to({});
                // The worker still runs; nothing after this is safe.
                std::fprintf(stderr, "hang: %s did not end within %d s\n", op_name(op),
                             limit_ms(op, cell) / 1000);
                std::fflush(stderr);
                std::_Exit(1);
            }
            worker->wait(5000);
            QApplication::processEvents();
            const std::string text = g.console->toPlainText().mid(before).toStdString();
            const int err = ended.front();
            r = judge(cell, err == 1, text, "error " + std::to_string(err));
            if (ended.size() != 1) {
                r.pass = false;
                r.seen += "; " + std::to_string(ended.size()) + " outcomes";
            }
        }
        g.upFWThread->setClock(nullptr);
        g.flashThread->setClock(nullptr);
        quelpa::platform::restrict_to({});
        return r;
    }

    Chooser chooser_;
};

} // namespace

// One row of the table: one operation against one fault, from every path.
// Returns the row's Markdown and counts its cells and failures.
std::string run_row(Matrix& matrix, const Fault& f, Op op, int& cells, int& failures) {
    std::ostringstream row;
    const Cell& c = f.cells.at(op);
    row << "| " << op_name(op) << " | ";
    if (c.want == Want::NotApplicable) {
        row << "not applicable | – | – | – | " << c.why << " |\n";
        return row.str();
    }
    std::string flags;
    for (const auto& o : c.options)
        flags += (flags.empty() ? "" : " ") + o;
    row << (c.want == Want::Ok       ? "success"
            : c.want == Want::Either ? "either"
                                     : "failure")
        << (c.message.empty() ? "" : ", \"" + c.message + "\"") << " (`" << flags << "`) | ";
    for (Path p : {Path::Gui, Path::Cli, Path::SecondUser}) {
        if (p == Path::Cli && !c.cli_why.empty()) {
            row << "not run: " << c.cli_why << " | ";
            continue;
        }
        QElapsedTimer t;
        t.start();
        const Result r = matrix.run(op, p, c);
        ++cells;
        if (!r.pass)
            ++failures;
        char secs[32];
        std::snprintf(secs, sizeof secs, "%.1f s", t.elapsed() / 1000.0);
        row << (r.pass ? "pass" : "**FAIL**") << ": " << r.seen << " (" << secs << ") | ";
        std::fprintf(stderr, "%-28s %-6s %-3s %s: %s\n", f.name.c_str(), op_name(op),
                     p == Path::Gui   ? "GUI"
                     : p == Path::Cli ? "CLI"
                                      : "2nd",
                     r.pass ? "pass" : "FAIL", r.seen.c_str());
        std::fflush(stderr);
    }
    row << c.why << " |\n";
    return row.str();
}

const std::vector<Op> kOps = {Op::Info, Op::Dump, Op::Flash, Op::Update};

const std::vector<Fault>& faults() {
    static const std::vector<Fault> table = fault_table();
    return table;
}

// A row runs in a process of its own ("--row=FAULT:OP --part=FILE"), which
// writes "CELLS FAILURES\n" and the row's Markdown to FILE. Most of a cell's
// time is waiting (mounts, restarts, time-outs), so the rows run several at a
// time; a row whose process dies (a crash, a hang it ends itself) fails.
int run_one_row(const std::string& spec, const std::string& part) {
    unsigned fault = 0, op = 0;
    if (std::sscanf(spec.c_str(), "%u:%u", &fault, &op) != 2 || fault >= faults().size() ||
        op >= kOps.size())
        return 2;
    Matrix matrix;
    int cells = 0, failures = 0;
    const std::string row = run_row(matrix, faults()[fault], kOps[op], cells, failures);
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << cells << ' ' << failures << '\n' << row;
    return out ? 0 : 2;
}

struct RowRun {
    unsigned fault = 0, op = 0;
    QProcess* process = nullptr;
    std::string part;
    std::string row;
    int cells = 0, failures = 0;
};

void collect(RowRun& run, const Fault& f) {
    std::ifstream in(run.part, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t eol = text.find('\n');
    if (run.process->exitStatus() == QProcess::NormalExit && run.process->exitCode() == 0 &&
        eol != std::string::npos &&
        std::sscanf(text.c_str(), "%d %d", &run.cells, &run.failures) == 2) {
        run.row = text.substr(eol + 1);
        return;
    }
    run.cells = 1;
    run.failures = 1;
    const std::string how = run.process->exitStatus() == QProcess::NormalExit
                                ? "ended with status " + std::to_string(run.process->exitCode())
                                : std::string("crashed");
    run.row = "| " + std::string(op_name(kOps[run.op])) + " | **FAIL**: the row's process " + how +
              " before it wrote its results (see the log) | | | | " + f.cells.at(kOps[run.op]).why +
              " |\n";
    std::fprintf(stderr, "%-28s %-6s FAIL: the row's process %s\n", f.name.c_str(),
                 op_name(kOps[run.op]), how.c_str());
}

int main(int argc, char** argv) {
    std::string out_path = "reliability.md", row_spec, part;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--row=", 0) == 0)
            row_spec = a.substr(6);
        else if (a.rfind("--part=", 0) == 0)
            part = a.substr(7);
        else
            out_path = a;
    }
    QApplication app(argc, argv);
    // Learned card checksums of the window and of quelpa-cli stay here.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    if (!row_spec.empty())
        return run_one_row(row_spec, part);

    int parallel = 6;
    if (const char* env = std::getenv("QUELPA_FAULT_MATRIX_JOBS"))
        parallel = std::max(1, std::atoi(env));
    QTemporaryDir parts;
    std::vector<RowRun> runs;
    for (unsigned f = 0; f < faults().size(); ++f)
        for (unsigned o = 0; o < kOps.size(); ++o) {
            RowRun run;
            run.fault = f;
            run.op = o;
            run.part = parts.filePath(QStringLiteral("row-%1-%2").arg(f).arg(o)).toStdString();
            runs.push_back(run);
        }
    // The slowest rows (time-outs, restarts) start first.
    std::vector<std::size_t> order(runs.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const auto weight = [&](std::size_t i) {
        const Op op = kOps[runs[i].op];
        return limit_ms(op, faults()[runs[i].fault].cells.at(op));
    };
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return weight(a) > weight(b); });

    int failures = 0, cells = 0;
    QElapsedTimer total;
    total.start();
    std::size_t next = 0, running = 0;
    std::vector<std::size_t> active;
    while (next < order.size() || running > 0) {
        while (running < static_cast<std::size_t>(parallel) && next < order.size()) {
            RowRun& run = runs[order[next++]];
            const Cell& cell = faults()[run.fault].cells.at(kOps[run.op]);
            if (cell.want == Want::NotApplicable) {
                run.row = "| " + std::string(op_name(kOps[run.op])) +
                          " | not applicable | – | – | – | " + cell.why + " |\n";
                continue;
            }
            run.process = new QProcess(&app);
            run.process->setProcessChannelMode(QProcess::ForwardedChannels);
            run.process->start(QCoreApplication::applicationFilePath(),
                               {QStringLiteral("--row=%1:%2").arg(run.fault).arg(run.op),
                                QStringLiteral("--part=") + QString::fromStdString(run.part)});
            active.push_back(&run - runs.data());
            ++running;
        }
        for (auto it = active.begin(); it != active.end();) {
            RowRun& run = runs[*it];
            if (run.process->state() == QProcess::NotRunning || run.process->waitForFinished(0)) {
                collect(run, faults()[run.fault]);
                it = active.erase(it);
                --running;
            } else {
                ++it;
            }
        }
        QThread::msleep(50);
    }

    std::ostringstream rows;
    for (unsigned f = 0; f < faults().size(); ++f) {
        const Fault& fault = faults()[f];
        rows << "\n### " << fault.name << "\n\n" << fault.what << ".\n\n";
        rows << "| operation | expected | GUI (window, worker) | CLI (quelpa-cli) | second user "
                "(quelpa-cli, then the window, while another program holds the reader) | note |\n"
                "|---|---|---|---|---|---|\n";
        for (unsigned o = 0; o < kOps.size(); ++o) {
            const RowRun& run = runs[f * kOps.size() + o];
            rows << run.row;
            cells += run.cells;
            failures += run.failures;
        }
    }

    std::ostringstream doc;
    doc << "# Reliability: the fault matrix\n\n"
           "Generated by the test `fault_matrix` (tests/faults/); do not edit by hand. "
           "Refresh with `cmake --build build --target reliability_doc`.\n\n"
           "Each cell mounts a fresh `quelpa-emu` with one fault and runs one operation "
           "against it: from the window (offscreen; Info on the GUI thread, Dump, Flash and "
           "Update through their workers) and from `quelpa-cli` (with `QUELPA_DEVICE` set to "
           "that mount), and from `quelpa-cli` and the window again while this test holds the "
           "reader, as a second program would (the second-user column: each must fail at once, "
           "exit status 1 or `error` 0, saying who holds the reader, and the device's trace must "
           "show no command; a device already gone fails without being found). A cell passes when "
           "the operation ends "
           "within the cell's hard limit "
           "(20 s; 30 s for the time-out cells, 70 s for Update) with the expected outcome "
           "(`error` 0 or exit status 1 for a failure; `error` 1 or exit status 0 where the "
           "fault is harmless or undetectable), its message shown, no crash, and no existing "
           "file touched by a run that did not report success (the dump's existing output, "
           "the flash's input). The GUI column of the time-out cells runs the worker on a "
           "clock 20 times fast, so the 5 s piece limit and the 100 s erase limit are "
           "reached in a fraction of that. The window's Info has no outcome code: its cells "
           "are judged by what the report says; `quelpa-cli info` exits 1 when the report "
           "cannot be trusted (no reader, the reader busy, the chip busy, the card unread, no "
           "card), and its cells by that status and the report.\n\n"
           "The rows run several at a time, each in a process of its own (the cells' time is "
           "mostly waiting), so a cell's seconds include some of its neighbours' load.\n\n"
           "Cards: Info and Dump the demo HuCard program (32 KiB, not in the card table, held 32 "
           "times by the 1 MiB window) unless a row names its own; "
           "Flash a 128 KiB image onto a V1 flash card that is not empty; Update a device "
           "with firmware 301.\n\n";
    doc << "Result: " << cells << " cells run, " << failures << " failed, in "
        << total.elapsed() / 1000 << " s.\n";
    doc << rows.str();
    std::ofstream(out_path) << doc.str();
    std::fprintf(stderr, "%d cells, %d failed; table in %s\n", cells, failures, out_path.c_str());
    return failures == 0 ? 0 : 1;
}
