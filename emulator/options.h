#pragma once
// The options of quelpa-emu, parsed into a device configuration and a card,
// so tests can build exactly what the command line would.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "card.h"
#include "device.h"
#include "flash_card.h"
#include "timing.h"

namespace quelpa::emu {

enum class CardKind { None, HuCard, FlashV1, FlashV3 };

// A flash card waiting to go into the slot (--next-card): blank, used
// (holding an image) or faulty (a sector programming never reaches).
struct NextCard {
    enum class Kind { Blank, Used, Faulty } kind = Kind::Blank;
    std::string image_path; // Used
    int bad_sector = -1;    // Faulty
};

struct EmulatorOptions {
    std::string mountpoint;
    DeviceConfig device;
    bool key_given = false; // otherwise the key is drawn at random per start
    std::optional<CardKind> card;
    std::string image_path;
    bool demo_image = false;
    std::optional<HuCardLayout> layout;
    std::uint32_t capacity = 0; // 0: the default of the chip family
    bool cfi = true;            // the flash chip answers the CFI query
    int chip_erase_ms = 2000;
    int sector_erase_ms = 100;
    // The time model (--timing and its figures); off by default. With it on,
    // the erase times are the model's unless --erase-ms or
    // --sector-erase-ms name them, and all of them are scaled.
    TimingModel timing;
    // Serve the label in a read-only file .windows-label at the root, where
    // wine looks for the label of a drive that is a plain folder.
    bool windows_label = false;
    // The cards that go in after the first, in order, and the hand that
    // changes them (Device::set_auto_change; < 0: off).
    std::vector<NextCard> next_cards;
    int auto_out_ms = -1;
    int auto_in_ms = -1;
    // A file outside the mount whose lines change the card: "out", "in"
    // (the next queued card; the card in the slot comes out first).
    std::string control_path;
    // Each flash card taken out is saved here as card-N.bin (N = 1, 2, ...).
    std::string removed_dir;
    bool help = false;
    bool version = false;

    // The card kind in effect: explicit, else a HuCard when an image is given.
    CardKind card_kind() const;
};

// Parses the arguments after the program name ("--name=value" or
// "--name value"). False with `error` set on bad usage.
bool parse_options(const std::vector<std::string>& args, EmulatorOptions& options,
                   std::string& error);

// The --help text.
std::string usage_text();

// Builds the card the options name, reading the image file. Null with
// `error` set when it cannot.
std::unique_ptr<Card> make_card(const EmulatorOptions& options, Clock& clock, std::string& error);

// Builds a queued card of the flash family --card names (V3 unless it
// names V1), with the chip options of the first. Null with `error` set.
std::unique_ptr<Card> make_next_card(const EmulatorOptions& options, const NextCard& next,
                                     Clock& clock, std::string& error);

// An 8-byte key from the system's random source.
std::array<std::uint8_t, 8> random_key();

} // namespace quelpa::emu
