/*
 * Turns the emulator's command line into an EmulatorOptions and builds from it the cards that go
 * into the slot. parse_options makes one pass over the arguments, storing each value, and
 * afterwards settles what depends on several options at once: the flip rate, the identity text and
 * the erase times. make_card and make_next_card read those settled options, so they belong after a
 * successful parse; image files are opened there, not during parsing. Both hand back a null
 * pointer with the reason in `error` when an image cannot be used. random_key stands apart and
 * draws a device key.
 */
#include "options.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>

#include "demo_image.h"

namespace quelpa::emu {

namespace {

// Ceiling for an image file, 33554432 bytes; read_image compares the file's size with it before
// allocating the buffer.
constexpr std::size_t kMaxImage = 32 * 1024 * 1024;

// Accepts the text only if all of it is one integer within min..max, and leaves `out` alone
// otherwise. Base 0 lets strtol take the notation from the prefix: "0x10" is 16, "010" is octal 8
// and "10" is ten.
bool parse_long(const std::string& text, long min, long max, long& out) {
    // On an empty text strtol stops at once with *end at the terminator, which the check below
    // would take for a valid 0.
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || value < min || value > max)
        return false;
    out = value;
    return true;
}

// A size with an optional K or M suffix (binary units).
bool parse_size(const std::string& text, std::uint32_t& out) {
    if (text.empty())
        return false;
    long factor = 1;
    std::string digits = text;
    const char last = text.back();
    if (last == 'K' || last == 'k')
        factor = 1024;
    else if (last == 'M' || last == 'm')
        factor = 1024 * 1024;
    // Just a recognised suffix is cut off. Another trailing letter stays among the digits, where
    // parse_long refuses it.
    if (factor != 1)
        digits.pop_back();
    long value = 0;
    // Dividing the ceiling by the factor keeps the product below 2^31, so the multiplication
    // cannot overflow even a 32-bit long. With M the largest number is 2047; "8M" gives 8 *
    // 1048576 = 8388608. The minimum of 1 refuses a size of zero.
    if (!parse_long(digits, 1, 0x7FFFFFFF / factor, value))
        return false;
    out = static_cast<std::uint32_t>(value * factor);
    return true;
}

// Reads a chance from 0 to 1, both ends included. The range test is written as a negated "inside"
// because strtod also accepts "nan": every comparison with NaN is false, so the negation refuses
// it, while "value < 0 || value > 1" would let it through.
bool parse_rate(const std::string& text, double& out) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value >= 0.0 && value <= 1.0))
        return false;
    out = value;
    return true;
}

// Like parse_rate, but zero is excluded and the upper end is the caller's. An option for which
// zero makes sense has to admit it itself, as --request-us and --program-us do.
bool parse_positive(const std::string& text, double max, double& out) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !(value > 0.0 && value <= max))
        return false;
    out = value;
    return true;
}

// A line and the level it is held at: "N" (level 0) or "N:L", N at most `max`.
bool parse_line(const std::string& text, long max, int& line, int& level) {
    const std::size_t colon = text.find(':');
    long number = 0, held = 0;
    if (!parse_long(text.substr(0, colon), 0, max, number))
        return false;
    if (colon != std::string::npos) {
        const std::string after = text.substr(colon + 1);
        if (after != "0" && after != "1")
            return false;
        held = after == "1";
    }
    line = static_cast<int>(number);
    level = static_cast<int>(held);
    return true;
}

// Takes exactly 16 hex digits, two for each key byte, the first pair going to key[0]. The digits
// are checked before any conversion because std::stoul throws on text it cannot read and would
// also accept a sign or a space.
bool parse_key(const std::string& text, std::array<std::uint8_t, 8>& key) {
    if (text.size() != 16 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    for (std::size_t i = 0; i < 8; ++i)
        key[i] = static_cast<std::uint8_t>(std::stoul(text.substr(2 * i, 2), nullptr, 16));
    return true;
}

// Allows 1 to 32 printable ASCII characters without the separators listed below. Bytes above 0x7F
// are refused whether char is signed (they are negative, so below ' ') or unsigned (they are above
// '~'). The boot loader text goes through this check too.
bool valid_label(const std::string& label) {
    // The label travels inside the mount options and mountinfo: keep out
    // what those would escape or split on.
    if (label.empty() || label.size() > 32)
        return false;
    for (char c : label)
        if (c <= ' ' || c > '~' || c == ',' || c == '\\' || c == '=' || c == ':')
            return false;
    return true;
}

} // namespace

// An explicit --card wins over what the image options suggest. The kind is worked out on each call
// and not stored, so it is final only once all arguments are read; parse_options asks for it after
// its loop for that reason.
CardKind EmulatorOptions::card_kind() const {
    if (card)
        return *card;
    return image_path.empty() && !demo_image ? CardKind::None : CardKind::HuCard;
}

// The text is one raw string literal, shown exactly as typed here. Its option names and defaults
// are written out by hand, so a change to an option in parse_options or to a default has to be
// repeated here.
std::string usage_text() {
    return R"(Usage: quelpa-emu MOUNTPOINT [options]
Mounts an emulated PC Engine card reader/writer at MOUNTPOINT (an empty
folder) with the files CMD.CMD, DUMP.ROM and VARNOKIO.DMP. Runs in the
foreground; SIGINT or SIGTERM unmounts it.

Device:
  --label=TEXT              volume label (default PCE_EMU)
  --windows-label           serve the label in .windows-label, read-only, for
                            wine (a drive letter mapped to the mount point)
  --identity=TEXT           identity text at VARNOKIO.DMP offset 32768
                            (default PCE_PCB02_FW301)
  --key=HEX                 device key, 16 hex digits (default: random per start)
  --firmware-version=N      version digits after the identity's 12-character
                            model text (default: as --identity has them, 301)
  --boot-loader=TEXT        boot loader identity, 8 characters (default BOOT0301);
                            its pages, and so their check values, follow it
  --boot-loader-mode        start in the boot loader instead of the firmware
  --restart-ms=MS           how long the drive is away after a restart
                            (default 4000)
  --trace=FILE              write one line per executed command to FILE
Card:
  --card=KIND               none, hucard, flash-v1 or flash-v3 (default: hucard
                            when an image is given, else none)
  --image=FILE              card contents as the card stores them
  --demo-image              a small generated PC Engine program as the contents
  --layout=L                HuCard layout: auto, linear, split (384 KiB) or
                            banked (2.5 MiB) (default auto, by image size)
  --capacity=SIZE           flash capacity, e.g. 8M or 1024K (default: the
                            family's, 1M for flash-v1, 8M for flash-v3)
  --no-cfi                  the flash chip gives no answer to the CFI query
                            (the program then takes the family's capacity)
  --erase-ms=MS             chip erase time (default 2000)
  --sector-erase-ms=MS      sector erase time (default 100)
Changing cards:
  --next-card=SPEC          a flash card waiting to go in, after the first
                            (repeat for more, in order): blank, used:FILE
                            (holding FILE) or faulty:K (blank, with a bad
                            sector K); of the family --card names
  --control=FILE            a file outside the mount: each line appended to
                            it acts at the next file call: "out" takes the
                            card out (the slot reads as --card=none), "in"
                            puts the next queued card in
  --auto-change=OUT,IN      the hand of a user: OUT ms after the card start
                            that ends a read-back of a programmed card (a
                            flash's verify), the card comes out; IN ms after the slot
                            is first read empty, the next queued card goes in
                            (the reader notices it at its next card start)
  --removed-cards=DIR       save each flash card taken out as DIR/card-N.bin
Time model (off by default; a sleep in the file system calls, nothing else):
  --timing=PROFILE          none, or usb-full-speed: 1000000 bytes/s, 1000 us
                            a request, 7 us a programmed byte, sector erase
                            1000 ms, chip erase 1000 ms a sector (128 s for
                            8 MiB) (docs/performance.md)
  --link-bytes-per-s=N      link bandwidth of the model
  --request-us=US           cost of each mass-storage command: reads of
                            DUMP.ROM/VARNOKIO.DMP and writes of CMD.CMD take
                            one per transfer unit, a close of CMD.CMD one
  --transfer-bytes=N        transfer unit of one command (default 122880)
  --program-us=US           chip time per programmed byte
  --time-scale=F            multiply every modelled time, erases too, by F
                            (0 < F <= 1000; 0.1 runs the model ten times fast)
                            With --timing, --erase-ms and --sector-erase-ms
                            override the profile's erase times.
Faults (random ones repeat with the same seed):
  --seed=N                  seed of the random faults (default 1)
  --unplug-after-commands=N the device goes away after N executed commands
  --unplug-after-ms=MS      ... or MS milliseconds after the start
  --unplug-mode=MODE        vanish (files disappear, default) or fail (I/O errors)
  --short-reads=RATE        chance (0..1) that a DUMP.ROM read comes back short
  --failing-reads=RATE      chance that a DUMP.ROM read fails
  --bit-flips=RATE          chance that a DUMP.ROM read has one bit flipped
  --bit-flips-range=START-END
                            flip bits only in card addresses START..END
                            (inclusive, e.g. 0x20000-0x21fff): a card with
                            dirty contacts; without --bit-flips every read of
                            them has a flipped bit
  --bit-flips-reads=N       only the first N reads that could have a flip get
                            one (a one-off error that a re-read fixes: 1)
  --bit-flips-bits=B,B,...  no chance: the k-th flip is of bit B[k mod count]
                            of byte k mod n of the n bytes of the read it may
                            hit, so over a wider range each read has its wrong
                            byte elsewhere; on a range of one byte, 0,1,...,7
                            give a different wrong byte on every read and one
                            bit the same wrong byte every time (which no reads
                            can tell from the card's value)
  --dead-data-line=N[:L]    data line DN (0..7) reads L (0, the default, or 1)
                            in every byte of every DUMP.ROM read of a card: a
                            dead contact at the card's edge
  --stuck-address-line=N[:L]
                            address line AN (0..19) is held at L (0, the
                            default, or 1) on every DUMP.ROM read of a card:
                            it answers each address with its byte at the
                            address with that line forced
  --cmd-create-fails        CMD.CMD cannot be created
  --cmd-write-fails         writes of CMD.CMD fail
  --write-delay-ms=MS       every CMD.CMD write takes MS milliseconds
  --erase-never-finishes    a flash erase never ends
  --bad-sector=K            programming never reaches the flash card's 64 KiB
                            sector K: it reads erased, and a verify fails
  --erase-running-ms=MS     the flash card comes up still erasing for MS
                            milliseconds, as a flash stopped during its erase
                            leaves it
  --start-keeps-window      a card start leaves the flash card's window
                            register as it was (readers may differ here)
  --bad-firmware-page=K     writes to firmware page K (0..23) never arrive, so
                            the page fails its check
  --restart-never-returns   after a restart the drive never comes back
  --update-begin-fails      the CMD.CMD write carrying OP_UPDATE_BEGIN fails
  --access-denied           every open of the device files is refused with
                            EACCES, as another user's mount refuses this one
  --identity-hidden         the identity in VARNOKIO.DMP reads as zeros, as
                            while another program's long reply covers it
  -h, --help                this text
  --version                 the program's version
)";
}

// Fills `o` from the arguments and returns false with a message in `error` at the first mistake.
// Fields may already have been overwritten by then, even by the refused value itself, so `o` is
// fit for use only after a true result. When a single-valued option is repeated, the last one
// counts.
bool parse_options(const std::vector<std::string>& args, EmulatorOptions& o, std::string& error) {
    // The options that take a value; a name not listed is treated as a plain switch. A new option
    // with a value needs an entry here as well as a branch below: without the entry "--name=5" is
    // refused, and "--name 5" leaves the 5 to be read as the mount point.
    static const char* const kWithValue[] = {"label",
                                             "identity",
                                             "key",
                                             "trace",
                                             "card",
                                             "image",
                                             "layout",
                                             "capacity",
                                             "erase-ms",
                                             "sector-erase-ms",
                                             "seed",
                                             "unplug-after-commands",
                                             "unplug-after-ms",
                                             "unplug-mode",
                                             "short-reads",
                                             "failing-reads",
                                             "bit-flips",
                                             "bit-flips-range",
                                             "bit-flips-reads",
                                             "bit-flips-bits",
                                             "dead-data-line",
                                             "stuck-address-line",
                                             "write-delay-ms",
                                             "erase-running-ms",
                                             "firmware-version",
                                             "boot-loader",
                                             "restart-ms",
                                             "bad-firmware-page",
                                             "timing",
                                             "link-bytes-per-s",
                                             "request-us",
                                             "transfer-bytes",
                                             "program-us",
                                             "time-scale",
                                             "bad-sector",
                                             "next-card",
                                             "control",
                                             "auto-change",
                                             "removed-cards"};
    // These two remember that the user chose an erase time, so that the timing profile applied
    // after the loop does not replace it, in whichever order the options stand.
    bool chip_erase_given = false;
    bool sector_erase_given = false;
    // Kept aside until the loop is over, because an --identity later on the line would otherwise
    // overwrite the version put into it.
    std::string firmware_version;
    Faults& f = o.device.faults;
    // range_given stands for any of the three options that narrow or fix the flips: the range, the
    // number of reads or the bits. One of them without --bit-flips means a flip on every eligible
    // read.
    bool rate_given = false, range_given = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help and version do not end the loop, so a mistake elsewhere on the line is still
        // reported.
        if (arg == "-h" || arg == "--help") {
            o.help = true;
            continue;
        }
        if (arg == "--version") {
            o.version = true;
            continue;
        }
        // rfind with start position 0 can match only at the beginning, which makes this a prefix
        // test. What lacks the two dashes is the mount point, and a second one is an error.
        if (arg.rfind("--", 0) != 0) {
            if (!o.mountpoint.empty()) {
                error = "unexpected argument " + arg;
                return false;
            }
            o.mountpoint = arg;
            continue;
        }
        std::string name = arg.substr(2);
        std::string value;
        bool has_value = false;
        // Splits at the first '=', so a value may itself contain one: "--trace=a=b" gives the name
        // "trace" and the value "a=b". An empty value, as in "--image=", still counts as given.
        const std::size_t eq = name.find('=');
        if (eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            has_value = true;
        }
        bool wants_value = false;
        for (const char* n : kWithValue)
            wants_value = wants_value || name == n;
        if (wants_value && !has_value) {
            if (i + 1 >= args.size()) {
                error = "option --" + name + " needs a value";
                return false;
            }
            // The following argument is the value whatever it looks like, even if it begins with
            // dashes; moving `i` on keeps the loop from reading it a second time as an option.
            value = args[++i];
        } else if (!wants_value && has_value) {
            error = "option --" + name + " takes no value";
            return false;
        }
        // Shared by the branches that range-check a long and then narrow it. It stays 0 when
        // parse_long refuses, and that 0 may be stored, but the check of `ok` after the chain then
        // ends the parse.
        long number = 0;
        bool ok = true;
        if (name == "label") {
            ok = valid_label(value);
            o.device.label = value;
        } else if (name == "identity") {
            ok = !value.empty() && value.size() <= 1024;
            o.device.identity = value;
        } else if (name == "key") {
            ok = parse_key(value, o.device.key);
            o.key_given = true;
        } else if (name == "trace") {
            o.device.trace_path = value;
        } else if (name == "card") {
            if (value == "none")
                o.card = CardKind::None;
            else if (value == "hucard")
                o.card = CardKind::HuCard;
            else if (value == "flash-v1")
                o.card = CardKind::FlashV1;
            else if (value == "flash-v3")
                o.card = CardKind::FlashV3;
            else
                ok = false;
        } else if (name == "image") {
            ok = !value.empty();
            o.image_path = value;
        } else if (name == "demo-image") {
            o.demo_image = true;
        } else if (name == "no-cfi") {
            o.cfi = false;
        } else if (name == "layout") {
            // "auto" empties the optional, which also undoes an earlier --layout; make_card then
            // picks the layout from the image's size.
            if (value == "auto")
                o.layout.reset();
            else if (value == "linear")
                o.layout = HuCardLayout::Linear;
            else if (value == "split")
                o.layout = HuCardLayout::Split384;
            else if (value == "banked")
                o.layout = HuCardLayout::Banked;
            else
                ok = false;
        } else if (name == "capacity") {
            // A capacity must be whole 64 KiB sectors: "1M" is 16 of them, while "100K" is 102400
            // bytes, leaves a remainder of 36864 and is refused. The ceiling of 256 MiB makes 4096
            // sectors, which matches the highest sector number 4095 that the bad-sector options
            // accept.
            ok = parse_size(value, o.capacity) && o.capacity % FlashCard::kSectorSize == 0 &&
                 o.capacity <= 256u * 1024 * 1024;
        } else if (name == "erase-ms" || name == "sector-erase-ms" || name == "write-delay-ms") {
            // The three options share one range, 0 to an hour in milliseconds, and differ just in
            // the field the reference picks.
            ok = parse_long(value, 0, 3600 * 1000, number);
            int& target = name == "erase-ms"          ? o.chip_erase_ms
                          : name == "sector-erase-ms" ? o.sector_erase_ms
                                                      : f.write_delay_ms;
            target = static_cast<int>(number);
            chip_erase_given = chip_erase_given || name == "erase-ms";
            sector_erase_given = sector_erase_given || name == "sector-erase-ms";
        } else if (name == "timing") {
            // The profile's figures are the model's defaults; the figure
            // options change them wherever they stand.
            if (value == "none")
                o.timing.enabled = false;
            else if (value == "usb-full-speed")
                o.timing.enabled = true;
            else
                ok = false;
        } else if (name == "link-bytes-per-s") {
            ok = parse_positive(value, 1e10, o.timing.bytes_per_s);
        } else if (name == "transfer-bytes") {
            ok = parse_long(value, 512, 0x7FFFFFFFL, number);
            o.timing.max_transfer_bytes = static_cast<std::uint64_t>(number);
        } else if (name == "request-us") {
            // parse_positive refuses zero and leaves the field as it was, so the exact text "0" is
            // let in here and stored by the next step. Other spellings such as "0.0" stay refused.
            ok = parse_positive(value, 1e7, o.timing.request_us) || value == "0";
            if (value == "0")
                o.timing.request_us = 0;
        } else if (name == "program-us") {
            ok = parse_positive(value, 1e6, o.timing.program_us_per_byte) || value == "0";
            if (value == "0")
                o.timing.program_us_per_byte = 0;
        } else if (name == "time-scale") {
            ok = parse_positive(value, 1000, o.timing.scale);
        } else if (name == "seed") {
            // 0x7FFFFFFF fits a long even where that type has 32 bits, as on Windows, so the
            // accepted range does not depend on the platform.
            ok = parse_long(value, 0, 0x7FFFFFFFL, number);
            f.seed = static_cast<std::uint64_t>(number);
        } else if (name == "unplug-after-commands") {
            ok = parse_long(value, 0, 0x7FFFFFFFL, f.unplug_after_commands);
        } else if (name == "unplug-after-ms") {
            ok = parse_long(value, 0, 0x7FFFFFFFL, f.unplug_after_ms);
        } else if (name == "unplug-mode") {
            if (value == "vanish")
                f.unplug_kind = UnplugKind::Vanish;
            else if (value == "fail")
                f.unplug_kind = UnplugKind::Fail;
            else
                ok = false;
        } else if (name == "short-reads") {
            ok = parse_rate(value, f.short_read_rate);
        } else if (name == "failing-reads") {
            ok = parse_rate(value, f.failing_read_rate);
        } else if (name == "bit-flips") {
            ok = parse_rate(value, f.bit_flip_rate);
            rate_given = true;
        } else if (name == "bit-flips-range") {
            // START-END is cut at the first dash; without one `last` is empty and the value is
            // refused. The emptiness tests matter because strtoul reads an empty text as 0 with
            // *end at the terminator. "0x20000-0x21fff" gives 131072 and 139263, a range of 8192
            // bytes.
            const std::size_t dash = value.find('-');
            char* end = nullptr;
            const std::string first = value.substr(0, dash);
            const std::string last = dash == std::string::npos ? "" : value.substr(dash + 1);
            const unsigned long a = std::strtoul(first.c_str(), &end, 0);
            ok = !first.empty() && *end == '\0';
            const unsigned long b = std::strtoul(last.c_str(), &end, 0);
            // START above END must be refused, since the fault settings read last < first as
            // "anywhere" and the flips would no longer be confined. The bound on END also covers
            // START and keeps both casts to 32 bits exact.
            ok = ok && !last.empty() && *end == '\0' && a <= b && b <= 0xFFFFFFFFul;
            f.bit_flip_first = static_cast<std::uint32_t>(a);
            f.bit_flip_last = static_cast<std::uint32_t>(b);
            range_given = ok;
        } else if (name == "bit-flips-reads") {
            long number = 0;
            ok = parse_long(value, 0, 1000000000L, number);
            f.bit_flip_reads = number;
            // The flag is only ever raised here, so a range given earlier on the line is not
            // forgotten.
            range_given = range_given || ok;
        } else if (name == "bit-flips-bits") {
            // A repeated option replaces the earlier list instead of adding to it.
            f.bit_flip_bits.clear();
            std::size_t at = 0;
            ok = !value.empty();
            // Each round takes one digit up to the next comma or the end. For "0,1" `at` goes 0,
            // 2, 4 and the loop stops at 4, past the size of 3. The test is <= so that a trailing
            // comma is caught: in "0," the second round starts at 2, finds an empty item and
            // refuses it.
            while (ok && at <= value.size()) {
                const std::size_t comma = std::min(value.find(',', at), value.size());
                const std::string one = value.substr(at, comma - at);
                ok = one.size() == 1 && one[0] >= '0' && one[0] <= '7';
                if (ok)
                    f.bit_flip_bits.push_back(one[0] - '0');
                at = comma + 1;
            }
            range_given = range_given || ok;
        } else if (name == "dead-data-line") {
            ok = parse_line(value, 7, f.dead_data_line, f.dead_data_level);
        } else if (name == "stuck-address-line") {
            ok = parse_line(value, 19, f.stuck_address_line, f.stuck_address_level);
        } else if (name == "windows-label") {
            o.windows_label = true;
        } else if (name == "cmd-create-fails") {
            f.cmd_create_fails = true;
        } else if (name == "cmd-write-fails") {
            f.cmd_write_fails = true;
        } else if (name == "erase-never-finishes") {
            f.erase_never_finishes = true;
        } else if (name == "start-keeps-window") {
            f.start_keeps_window = true;
        } else if (name == "bad-sector") {
            // The number is not compared with the card's capacity, which may follow later on the
            // line. A sector past the end matches no flash offset and so has no effect: an 8 MiB
            // card has sectors 0 to 127.
            ok = parse_long(value, 0, 4095, number);
            f.bad_sector = static_cast<int>(number);
        } else if (name == "next-card") {
            // Each occurrence adds one card to the end of the queue, so the order on the command
            // line is the order of the cards. "used:" must be followed by at least one character;
            // whether that file exists comes out when make_next_card reads it.
            NextCard next;
            long sector = 0;
            if (value == "blank") {
                next.kind = NextCard::Kind::Blank;
            } else if (value.rfind("used:", 0) == 0 && value.size() > 5) {
                next.kind = NextCard::Kind::Used;
                next.image_path = value.substr(5);
            } else if (value.rfind("faulty:", 0) == 0 &&
                       parse_long(value.substr(7), 0, 4095, sector)) {
                next.kind = NextCard::Kind::Faulty;
                next.bad_sector = static_cast<int>(sector);
            } else {
                ok = false;
            }
            o.next_cards.push_back(next);
        } else if (name == "control") {
            ok = !value.empty();
            o.control_path = value;
        } else if (name == "removed-cards") {
            ok = !value.empty();
            o.removed_dir = value;
        } else if (name == "auto-change") {
            const std::size_t comma = value.find(',');
            long out = 0, in = 0;
            // The comma is tested first, because with npos the expression comma + 1 would wrap to
            // 0 and the second number would be read from the whole text. "1500,3000" means out
            // after 1500 ms and in after 3000 ms.
            ok = comma != std::string::npos &&
                 parse_long(value.substr(0, comma), 0, 3600000, out) &&
                 parse_long(value.substr(comma + 1), 0, 3600000, in);
            o.auto_out_ms = static_cast<int>(out);
            o.auto_in_ms = static_cast<int>(in);
        } else if (name == "erase-running-ms") {
            ok = parse_long(value, 0, 600000, number);
            f.erase_running_ms = static_cast<int>(number);
        } else if (name == "firmware-version") {
            ok = parse_long(value, 0, 9999, number);
            // Stored as plain decimal, whatever notation was used: 0x12D becomes "301".
            firmware_version = std::to_string(number);
        } else if (name == "boot-loader") {
            // The length is fixed at 8, and valid_label adds that the characters are printable and
            // none of its separators.
            ok = value.size() == 8 && valid_label(value);
            o.device.boot_loader = value;
        } else if (name == "boot-loader-mode") {
            o.device.start_in_boot_loader = true;
        } else if (name == "restart-ms") {
            ok = parse_long(value, 0, 3600 * 1000, number);
            o.device.restart_ms = static_cast<int>(number);
        } else if (name == "bad-firmware-page") {
            ok = parse_long(value, 0, 23, number);
            f.bad_firmware_page = static_cast<int>(number);
        } else if (name == "restart-never-returns") {
            f.restart_never_returns = true;
        } else if (name == "update-begin-fails") {
            f.update_begin_fails = true;
        } else if (name == "access-denied") {
            f.access_denied = true;
        } else if (name == "identity-hidden") {
            f.identity_hidden = true;
        } else {
            error = "unknown option --" + name;
            return false;
        }
        // The single place where a refused value ends the parse; branches only need to clear `ok`.
        if (!ok) {
            error = "bad value for --" + name + ": " + value;
            return false;
        }
    }
    // With a rate of 0 the narrowed flips would never happen, so leaving out --bit-flips means
    // certainty. An explicit --bit-flips is kept, even if it is 0.
    if (range_given && !rate_given)
        f.bit_flip_rate = 1.0;
    // The version always starts at character 12. With the identity PCE_PCB02_FW301 and version
    // 250, the first 12 characters PCE_PCB02_FW are kept and the result is PCE_PCB02_FW250. A
    // shorter identity is padded with underscores so that the version does not move forward.
    if (!firmware_version.empty()) {
        std::string model = o.device.identity.substr(0, 12);
        model.resize(12, '_');
        o.device.identity = model + firmware_version;
    }
    // Settles the erase times once all options are known. An erase time from the user beats the
    // profile's, and the chosen figure is copied back into the timing so that both places agree
    // before scaling.
    if (o.timing.enabled) {
        if (!sector_erase_given)
            o.sector_erase_ms = o.timing.sector_erase_ms;
        // Has to come before the chip erase time is worked out, because chip_erase_ms_for is
        // handed this timing and should see the sector time the user chose.
        o.timing.sector_erase_ms = o.sector_erase_ms;
        // The time follows the size of the chip. With no --capacity the family's size is used, and
        // every card kind other than flash-v1 counts as V3, the same choice make_next_card makes
        // for queued cards.
        if (!chip_erase_given)
            o.chip_erase_ms = chip_erase_ms_for(
                o.timing, o.capacity != 0
                              ? o.capacity
                              : family_row(o.card_kind() == CardKind::FlashV1 ? ChipFamily::V1
                                                                              : ChipFamily::V3)
                                    .capacity);
        // The timing keeps the unscaled times, while the two fields used to build the cards are
        // multiplied by the scale below. Adding 0.5 before the cast rounds to the nearest
        // millisecond: 128000 ms at 0.1 becomes 12800, and 17 ms becomes 2 rather than 1.
        o.timing.chip_erase_ms = o.chip_erase_ms;
        o.timing.sector_erase_ms = o.sector_erase_ms;
        o.chip_erase_ms = static_cast<int>(o.chip_erase_ms * o.timing.scale + 0.5);
        o.sector_erase_ms = static_cast<int>(o.sector_erase_ms * o.timing.scale + 0.5);
    }
    // Help and version need no mount point, so they succeed before the checks that a real start
    // has to pass.
    if (o.help || o.version)
        return true;
    if (o.mountpoint.empty()) {
        error = "no mount point given";
        return false;
    }
    if (!o.image_path.empty() && o.demo_image) {
        error = "--image and --demo-image exclude each other";
        return false;
    }
    return true;
}

namespace {

// Loads a whole file into `image`, or returns false with a message. An empty file is a success
// with an empty image: a HuCard then refuses it, while a flash card comes up blank.
bool read_image(const std::string& path, std::vector<std::uint8_t>& image, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open image " + path;
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 when the seek failed, so the sign is tested before the cast to unsigned.
    // Checking here also keeps an oversized file from being allocated at all.
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxImage) {
        error = "image " + path + " is larger than 32 MiB or cannot be read";
        return false;
    }
    image.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(image.data()), size)) {
        error = "cannot read image " + path;
        return false;
    }
    return true;
}

// Collects the settings shared by the first flash card and those queued after it. The bad sector
// and the still-running erase are left at their defaults, because they belong to one particular
// card; the callers add them where they apply.
FlashCardConfig flash_config(const EmulatorOptions& o, ChipFamily family) {
    FlashCardConfig config;
    config.family = family;
    config.capacity = o.capacity != 0 ? o.capacity : family_row(family).capacity;
    config.cfi = o.cfi;
    config.chip_erase_ms = o.chip_erase_ms;
    config.sector_erase_ms = o.sector_erase_ms;
    config.erase_never_finishes = o.device.faults.erase_never_finishes;
    config.start_keeps_window = o.device.faults.start_keeps_window;
    return config;
}

} // namespace

// Builds a queued card, a flash card of V1 when --card names that and of V3 otherwise. A blank or
// faulty card gets an empty image and so reads 0xFF throughout. The card keeps a reference to
// `clock`, which must outlive it.
std::unique_ptr<Card> make_next_card(const EmulatorOptions& o, const NextCard& next, Clock& clock,
                                     std::string& error) {
    FlashCardConfig config =
        flash_config(o, o.card_kind() == CardKind::FlashV1 ? ChipFamily::V1 : ChipFamily::V3);
    std::vector<std::uint8_t> image;
    if (next.kind == NextCard::Kind::Used && !read_image(next.image_path, image, error))
        return nullptr;
    // The sector comes from this queue entry; --bad-sector concerns the first card and is not
    // applied here.
    if (next.kind == NextCard::Kind::Faulty)
        config.bad_sector = next.bad_sector;
    // An image that exactly fills the chip is fine. A longer one is refused because the FlashCard
    // constructor would copy what fits and drop the rest without a word.
    if (image.size() > config.capacity) {
        error = "image is larger than the flash capacity";
        return nullptr;
    }
    return std::make_unique<FlashCard>(config, clock, image);
}

// Builds the card that is in the slot at the start. The image is read before the kind is looked
// at, so an unreadable --image is an error even with --card=none.
std::unique_ptr<Card> make_card(const EmulatorOptions& o, Clock& clock, std::string& error) {
    std::vector<std::uint8_t> image;
    if (o.demo_image)
        image = make_demo_image();
    else if (!o.image_path.empty() && !read_image(o.image_path, image, error))
        return nullptr;
    switch (o.card_kind()) {
    case CardKind::None:
        // An empty slot is an object of its own, which leaves the null pointer free to mean
        // failure.
        return std::make_unique<NoCard>();
    case CardKind::HuCard: {
        // Reached with --card=hucard and no image, or with an image file of zero bytes.
        if (image.empty()) {
            error = "a HuCard needs a non-empty --image";
            return nullptr;
        }
        const HuCardLayout layout = o.layout.value_or(HuCard::layout_for(image.size()));
        // The split and banked layouts describe chips of one fixed size, 384 * 1024 = 393216 and
        // 2.5 * 1048576 = 2621440 bytes. The check matters for a layout forced by --layout; a
        // linear one is accepted at any size above zero.
        if ((layout == HuCardLayout::Split384 && image.size() != HuCard::kSplitSize) ||
            (layout == HuCardLayout::Banked && image.size() != HuCard::kBankedSize)) {
            error = std::string("the ") + to_string(layout) + " layout needs an image of " +
                    (layout == HuCardLayout::Banked ? "2621440" : "393216") + " bytes";
            return nullptr;
        }
        // Moving hands the buffer to the card without a copy and leaves `image` unusable, so every
        // look at its size has to come before this.
        return std::make_unique<HuCard>(std::move(image), layout);
    }
    case CardKind::FlashV1:
    case CardKind::FlashV3: {
        FlashCardConfig config =
            flash_config(o, o.card_kind() == CardKind::FlashV1 ? ChipFamily::V1 : ChipFamily::V3);
        // These two faults are set for the first card alone: a card queued for later is not in the
        // middle of an erase and has its own bad sector, if any.
        config.erase_running_ms = o.device.faults.erase_running_ms;
        config.bad_sector = o.device.faults.bad_sector;
        if (image.size() > config.capacity) {
            error = "image is larger than the flash capacity";
            return nullptr;
        }
        return std::make_unique<FlashCard>(config, clock, image);
    }
    }
    return nullptr;
}

// Draws one number per key byte and keeps its low 8 bits. The key does not depend on --seed, so
// repeating a run with the same seed does not by itself repeat the key; --key sets it.
std::array<std::uint8_t, 8> random_key() {
    std::random_device source;
    std::array<std::uint8_t, 8> key{};
    for (auto& b : key)
        b = static_cast<std::uint8_t>(source());
    return key;
}

} // namespace quelpa::emu
