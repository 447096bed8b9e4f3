#pragma once
// The Info report: the device's identity, the flash chip of a rewritable
// card, and what the inserted card is (title, year, company, size, form) or,
// on a V3 flash card with a multi-game image, the games of its menu. Every
// line goes to the reporter in order; labels are marked for translation under
// "Gui", device and card-table texts go out untranslated (HTML-escaped).

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/card_facts.h"
#include "catalog/identify.h"
#include "catalog/user_dats.h"
#include "operations/reporter.h"

namespace quelpa {

// The multi-game table a V3 flash card may hold at card offset 0x1800.
constexpr std::uint32_t kMultiGameTableOffset = 0x1800;
constexpr int kMultiGameEntrySize = 32;
constexpr int kMultiGameNameOffset = 5;
constexpr int kMultiGameNameMax = 26;

// How the report named the card.
enum class IdentifiedBy {
    None,
    FirstBlock, // the CRC-32 of the first 512 bytes is in the card table
    Learned,    // that CRC was learned earlier (learned_cards.h)
    Contents,   // the whole image matched a card of the list
};

// "none", "first-block", "learned", "contents".
const char* identified_by_name(IdentifiedBy how);

// What the report found, for front ends that want fields (quelpa-cli info --json).
struct InfoReport {
    bool device_found = false;
    // Another program had the reader/writer: nothing was read.
    bool reader_busy = false;
    // The flash chip was still erasing or programming: nothing was probed or read.
    bool chip_busy = false;
    // No reader/writer in normal mode, but one in its boot loader (an update
    // that did not finish): its identity in `identity`.
    bool boot_loader = false;
    std::string identity; // the device's identity text
    int flash_type = 0;   // FLASH_TYPE_V1, FLASH_TYPE_V3 or FLASH_TYPE_NONE
    // The flash chip's bytes (FlashProbe::capacity), and whether its CFI
    // answer gave them (else they are its family's).
    std::uint32_t flash_capacity = 0;
    bool flash_cfi = false;
    bool identified = false;
    IdentifiedBy identified_by = IdentifiedBy::None;
    CardInfo card;                  // the card-table row when identified; `form` always
    bool multigame = false;         // the "MultiGames" heading was printed
    std::vector<std::string> games; // names from the multi-game table, in order, as shown
    bool empty_flash = false;       // an erased flash card
    // The quick part could not name the card and a read of the whole card
    // may (identify_by_contents).
    bool needs_read = false;
    // After identify_by_contents: the image read, as the dump would save it.
    bool contents_read = false;
    std::int32_t contents_size = 0;
    std::uint32_t contents_crc32 = 0;
    bool sha1_agrees = false; // a contents match whose SHA-1 is the list's too
    // After identify_by_contents: the entry of the user's DATs that names the
    // image read, if any (checked after the list).
    std::optional<DatMatch> dat;
    // After identify_by_contents: the catalog's answer for the image read
    // (catalog::identify with the same DATs, as the dump asks it); what Info
    // says of the image comes from it.
    catalog::CardFacts facts;
    // The card could not be read (a failed or short read of DUMP.ROM): what
    // the report says of it is not to be trusted.
    bool read_failed = false;
    // No card answers: no flash chip and the first 8 KiB read as erased bytes,
    // as a reader with an empty slot gives them.
    bool no_card = false;
};

// What Info says when no reader/writer answers (and the window says before
// Dump or Flash ask for a file): that none was found, one attached but not
// mounted, one left in its boot loader (noted in `report`).
void report_missing_reader(Reporter& reporter, InfoReport& report);

struct ReaderClaim;

// The reader and the card as the quick part of Info left them for the read of
// the whole card: the claim on the reader, kept, and the card started, its
// first window set and its first 8 KiB read. The read that carries on from
// it sends no card start and no setup again, and does not read those 8 KiB
// twice. It holds the reader until it is used, released or destroyed.
class InfoSession {
  public:
    InfoSession();
    ~InfoSession();
    InfoSession(InfoSession&& other) noexcept;
    InfoSession& operator=(InfoSession&& other) noexcept;

    // The report left the reader claimed and the card ready to read on.
    bool held() const;
    // Gives the reader up; the read then starts the card afresh.
    void release();
    // For a read that does not follow the report at once (the window hands it
    // to a worker): the first 8 KiB are read again before the rest, and a
    // card that no longer gives the report's bytes is started afresh.
    void check_card_again() { check_again_ = true; }

  private:
    friend InfoReport info_report(Reporter& reporter, InfoSession& session);
    friend bool identify_by_contents(Reporter& reporter, InfoReport& report, InfoSession& session);

    std::unique_ptr<ReaderClaim> claim_;
    std::array<std::uint8_t, 8192> first_{};
    bool check_again_ = false;
};

// The quick part of Info: finds the device and prints the report from the
// card's first blocks (and the learned checksums), ending with the form line
// and the closing rule. Runs in a moment; safe on the GUI thread.
InfoReport info_report(Reporter& reporter);

// The same, and when the card needs a read of the whole card (needs_read),
// keeps the reader and the card's state in `session` for
// identify_by_contents to carry on from.
InfoReport info_report(Reporter& reporter, InfoSession& session);

// The rest of Info, for a card the quick part could not name: reads the whole
// card as the dump does and names it by its contents (learning its first
// block for the next time), or says it is not in the list. Stops when the
// reporter says so. Returns false when the card could not be read or the
// read was stopped.
bool identify_by_contents(Reporter& reporter, InfoReport& report);

// The same, carrying on from the report's `session` when it holds the
// reader (and using it up: the session is released whatever the outcome);
// from the start, as above, when it does not.
bool identify_by_contents(Reporter& reporter, InfoReport& report, InfoSession& session);

// ---- The stages of Info ----
// info_report and identify_by_contents run these in order; the claim, the
// whole read and what the user's DATs say are the dump's (dump_stages.h).

struct CardRead;

// Finds and claims the reader (claim_reader_stage) and notes it in `report`,
// saying a missing one. False when the run cannot go on.
bool claim_info_reader(Reporter& reporter, InfoReport& report, ReaderClaim& claim);

// Starts the card, says the device and probes the flash chip (saying which).
// False, said, when the chip is still busy: nothing else is read.
bool identify_reader_stage(Reporter& reporter, InfoReport& report);

// The card's first 8 KiB.
struct FirstBlock {
    std::array<std::uint8_t, 8192> buffer{}; // worked on by the stages that follow
    std::array<std::uint8_t, 8192> first{};  // as the card gave them
    std::uint32_t crc32 = 0;                 // of `first`
};

// Starts the card from its first window and reads its first 8 KiB (a short
// read leaves zeros, and read_failed).
FirstBlock read_first_block_stage(InfoReport& report);

// Names the card by its header (identify_card, which also gives the form).
bool identify_by_header_stage(Reporter& reporter, InfoReport& report, FirstBlock& block);

// Names the card by the first block's CRC-32 learned earlier.
bool identify_by_learned_stage(Reporter& reporter, InfoReport& report, const FirstBlock& block);

// A flash card's built-in menu or game table, listing its games (on a V3
// card, read at kMultiGameTableOffset into block.buffer). True when either
// was found.
bool game_list_stage(Reporter& reporter, InfoReport& report, FirstBlock& block);

// The stages above in order, and whether a read of the whole card may name
// a card they could not (needs_read).
void identify_first_block_stage(Reporter& reporter, InfoReport& report, FirstBlock& block);

// The lines that close the quick part: a failed read, an empty slot or the
// card's form, and the rule.
void close_report_stage(Reporter& reporter, InfoReport& report, const FirstBlock& block);

// Reads the whole card as the dump does (read_whole_card) into `read` and
// notes its size, CRC-32 and the user's DAT entry; `first_block`, when
// given, is the card's first 8 KiB as read already (ReadOptions). False,
// said, when the read failed or was stopped.
bool read_contents_stage(Reporter& reporter, InfoReport& report, const DatStore& dats,
                         CardRead& read, const std::uint8_t* first_block = nullptr);

// Names the card read whole by the list (learning its first block) or says
// it is not there.
void identify_contents_stage(Reporter& reporter, InfoReport& report, const CardRead& read);

// Whether `window` (8192 bytes read from card offset 0x1800, in either byte
// form) holds a game table as the multi-game builder writes it: at least one
// entry, each with its fixed bytes, a size code, a 128 KiB unit that fits in
// 8 MiB and a name of printable bytes, and the end marker within the window.
bool is_game_table(const std::uint8_t* window, std::size_t length);

// Whether the first 0x1800 bytes of `first_block` are one of the built-in
// menu programs, in either byte form.
bool is_builtin_menu(const std::uint8_t* first_block, std::size_t length);

// The game names of a multi-game table window of `length` bytes (at most
// 8192), read as the report reads them: entries of 32 bytes from the start,
// 0xFF in byte 0 ends the table, the name is bytes 5..30 up to a zero, and
// the listing also stops when the next entry's name is empty or the window
// ends. Byte 31 of every listed entry is set to 0 in `window`. Safe on any
// bytes.
std::vector<std::string> multigame_names(std::uint8_t* window, std::size_t length);

} // namespace quelpa
