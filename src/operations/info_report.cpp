#include "info_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "catalog/card_database.h"
#include "catalog/learned_cards.h"
#include "device/commands.h"
#include "device/discovery.h"
#include "operations/buffers.h"
#include "operations/card_read.h"
#include "operations/dump_stages.h"
#include "operations/flash_chip.h"
#include "operations/reader_choice.h"
#include "operations/reader_claim.h"
#include "operations/unmounted_hint.h"
#include "romtools/html_text.h"
#include "romtools/multirom.h"
#include "romtools/transforms.h"
#include "romtools/utf8_text.h"

namespace quelpa {

namespace {

constexpr std::size_t kCardWindow = 8192;

// Characters (code points) of a UTF-8 text.
std::size_t utf8_length(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

void show_form_line(Reporter& r, RomForm form) {
    switch (form) {
    case RomForm::Unknown:
        r.show(QT_TRANSLATE_NOOP("Gui", "Can not detected cartridge info\n"));
        break;
    case RomForm::Pce:
        r.show(QT_TRANSLATE_NOOP("Gui",
                                 "Type:<span style=\"color:#FF0000;\"> PCE Cartridge</span>\n"));
        break;
    case RomForm::Tgx:
        r.show(QT_TRANSLATE_NOOP("Gui",
                                 "Type:<span style=\"color:#FF0000;\"> TGX Cartridge</span>\n"));
        break;
    }
}

// The card list's region as the window says it.
Text region_word(CardRegion region) {
    switch (region) {
    case CardRegion::Usa:
        return Text("Gui", QT_TRANSLATE_NOOP("Gui", "USA"));
    case CardRegion::JapanSuperGrafx:
        return Text("Gui", QT_TRANSLATE_NOOP("Gui", "Japan, SuperGrafx"));
    case CardRegion::Japan:
        break;
    }
    return Text("Gui", QT_TRANSLATE_NOOP("Gui", "Japan"));
}

void show_card_lines(Reporter& r, const CardInfo& card) {
    r.show(QT_TRANSLATE_NOOP("Gui", "--Cartridge information--"));
    r.show(QT_TRANSLATE_NOOP("Gui", "Title name: \n"), html_escape(card.title));
    if (utf8_length(card.title_local) > 1)
        r.show_raw(html_escape(card.title_local));
    r.show(QT_TRANSLATE_NOOP("Gui", "Year: "), html_escape(card.year));
    r.show(QT_TRANSLATE_NOOP("Gui", "Company: "), html_escape(card.company));
    r.show(QT_TRANSLATE_NOOP("Gui", "Size: "), std::to_string(card.size));
    if (card.row >= 0)
        r.show_text(
            joined(Text("Gui", QT_TRANSLATE_NOOP("Gui", "Region: ")), region_word(card.region)));
}

bool all_bytes(const std::uint8_t* data, std::size_t length, std::uint8_t value) {
    return std::all_of(data, data + length, [value](std::uint8_t b) { return b == value; });
}

// Lists the games of a V3 flash card whose table or menu was recognised.
void show_game_list(Reporter& r, InfoReport& report, std::uint8_t* window) {
    report.multigame = true;
    r.show(QT_TRANSLATE_NOOP("Gui", "--Cartridge information--"));
    r.show_joined(QT_TRANSLATE_NOOP("Gui", "Title name: "), QT_TRANSLATE_NOOP("Gui", "MultiGames"));
    // A table written in the TurboGrafx-16 form reads bit-reversed.
    if (window[0] == reverseBits(0x8A))
        reverseBits(window, static_cast<std::int32_t>(kCardWindow));
    if (window[kMultiGameNameOffset] == 0)
        return;
    // The table cuts names at 26 bytes, which may split a character.
    for (const std::string& name : multigame_names(window, kCardWindow))
        report.games.push_back(withoutCutCharacter(name));
    for (std::size_t k = 0; k < report.games.size(); ++k)
        r.show_raw(std::to_string(k + 1) + ":" + html_escape(report.games[k]));
}

// The learned row for this first block, saying so when the file is not used.
int learned_row(Reporter& r, std::uint32_t first_crc32) {
    const std::string path = learned_file_path();
    const LearnedTable table = load_learned(path);
    if (table.state == LearnedState::Damaged || table.state == LearnedState::Foreign) {
        r.show(QT_TRANSLATE_NOOP("Gui", "The learned-cards file is damaged or not ours and is "
                                        "not used: "),
               html_escape(path));
        return -1;
    }
    return table.find(first_crc32);
}

// Starts the card and sets its first window, so it reads as a console sees it.
void start_in_first_window() {
    card_start();
    select_first_window();
}

// Whether the card gives `first` again as its first 8 KiB.
bool gives_first_block(const std::array<std::uint8_t, kCardWindow>& first) {
    std::array<std::uint8_t, kCardWindow> now{};
    return read_dump(now.data(), now.size(), 0) == now.size() && now == first;
}

bool is_flash(int flash_type) {
    return flash_type == FLASH_TYPE_V1 || flash_type == FLASH_TYPE_V3;
}

} // namespace

const char* identified_by_name(IdentifiedBy how) {
    switch (how) {
    case IdentifiedBy::FirstBlock:
        return "first-block";
    case IdentifiedBy::Learned:
        return "learned";
    case IdentifiedBy::Contents:
        return "contents";
    case IdentifiedBy::None:
        break;
    }
    return "none";
}

bool is_game_table(const std::uint8_t* window, std::size_t length) {
    return !readGameTable(window, std::min(length, kCardWindow)).empty();
}

bool is_builtin_menu(const std::uint8_t* first_block, std::size_t length) {
    const std::size_t n = kMultiGameTableOffset;
    if (length < n)
        return false;
    for (const std::uint8_t* menu : {kBuiltinPceMenu, kBuiltinTgxMenu}) {
        if (std::equal(menu, menu + n, first_block))
            return true;
        if (std::equal(menu, menu + n, first_block,
                       [](std::uint8_t m, std::uint8_t c) { return reverseBits(m) == c; }))
            return true;
    }
    return false;
}

std::vector<std::string> multigame_names(std::uint8_t* window, std::size_t length) {
    std::vector<std::string> names;
    length = std::min(length, kCardWindow);
    for (std::size_t o = 0; o + kMultiGameEntrySize <= length; o += kMultiGameEntrySize) {
        if (window[o] == 0xFF)
            break;
        window[o + 31] = 0;
        const char* name = reinterpret_cast<const char*>(window + o + kMultiGameNameOffset);
        names.emplace_back(name, strnlen(name, kMultiGameNameMax));
        if (o + 2 * kMultiGameEntrySize > length ||
            window[o + kMultiGameEntrySize + kMultiGameNameOffset] == 0)
            break;
    }
    return names;
}

void report_missing_reader(Reporter& r, InfoReport& report) {
    r.show(QT_TRANSLATE_NOOP("Gui", "Can not find device."));
    report_unmounted(r, QT_TRANSLATE_NOOP("Gui", "A reader/writer is attached but not mounted: "),
                     QT_TRANSLATE_NOOP("Gui", "Mount it, then try again: "));
    if (!boot_loader_seen().empty()) {
        report.boot_loader = true;
        report.identity = boot_loader_seen();
        r.show(QT_TRANSLATE_NOOP("Gui", "A reader/writer is in its boot loader: "),
               html_escape(report.identity));
        r.show(QT_TRANSLATE_NOOP("Gui", "A firmware update did not finish; run Update to "
                                        "finish it, then the reader/writer works again."));
    }
}

bool claim_info_reader(Reporter& r, InfoReport& report, ReaderClaim& claim) {
    claim = claim_reader_stage(r);
    if (claim.found != ReaderSearch::Found) {
        report.reader_busy = claim.found == ReaderSearch::Busy;
        if (claim.found == ReaderSearch::Missing)
            report_missing_reader(r, report);
        return false;
    }
    report.device_found = true;
    report.identity = device_identity();
    report.reader_busy = !claim.held();
    return claim.held();
}

bool identify_reader_stage(Reporter& r, InfoReport& report) {
    card_start();
    r.show(QT_TRANSLATE_NOOP("Gui", "--Device information--"));
    r.show(QT_TRANSLATE_NOOP("Gui", "Device: "), html_escape(report.identity));
    r.show_raw("");

    // A chip still erasing answers toggling status bytes, which are neither
    // a chip id nor card data.
    if (chip_activity() == ChipActivity::Busy) {
        report.chip_busy = true;
        r.show(QT_TRANSLATE_NOOP("Gui", "The flash chip is busy (an erase or write is still "
                                        "running); try Info again in a moment."));
        return false;
    }
    const FlashProbe probe = probe_flash();
    report.flash_type = probe.type;
    report.flash_capacity = probe.capacity;
    report.flash_cfi = probe.cfi_bytes != 0;
    if (report.flash_type == FLASH_TYPE_V1) {
        r.show(QT_TRANSLATE_NOOP("Gui", "--Flash cart information--"));
        r.show(QT_TRANSLATE_NOOP("Gui", "Flash type: V1."));
    } else if (report.flash_type == FLASH_TYPE_V3) {
        r.show(QT_TRANSLATE_NOOP("Gui", "--Flash cart information--"));
        r.show(QT_TRANSLATE_NOOP("Gui", "Flash type: V3(support sf2)."));
    }
    if (is_flash(report.flash_type))
        r.show_text(Text("Gui",
                         report.flash_cfi
                             ? QT_TRANSLATE_NOOP("Gui", "Capacity: %1 KiB, as the chip answers "
                                                        "the CFI query.")
                             : QT_TRANSLATE_NOOP("Gui", "Capacity: %1 KiB, the chip family's (the "
                                                        "chip gives no CFI answer)."),
                         {std::to_string(report.flash_capacity / 1024)}));
    r.show_raw("");
    return true;
}

FirstBlock read_first_block_stage(InfoReport& report) {
    // The probe leaves the card in flash work mode: a card start puts it in
    // run mode, and the first window is set here too (readers differ in what
    // their card start does with it), so the card reads as a console sees it.
    card_start();
    select_first_window();
    // A short read leaves zeros behind, which read as an unknown card.
    FirstBlock block;
    block.buffer.fill(0);
    report.read_failed =
        read_dump(block.buffer.data(), block.buffer.size(), 0) != block.buffer.size();
    block.first = block.buffer;
    block.crc32 = crc32(block.first.size(), block.first.data());
    return block;
}

bool identify_by_header_stage(Reporter& r, InfoReport& report, FirstBlock& block) {
    // identify_card may reverse the buffer; `block.first` keeps it as read.
    report.identified = identify_card(block.buffer.data(), report.card);
    if (!report.identified)
        return false;
    report.identified_by = IdentifiedBy::FirstBlock;
    show_card_lines(r, report.card);
    return true;
}

bool identify_by_learned_stage(Reporter& r, InfoReport& report, const FirstBlock& block) {
    const int learned = learned_row(r, block.crc32);
    if (learned < 0)
        return false;
    report.identified = true;
    report.identified_by = IdentifiedBy::Learned;
    fill_card_info(report.card, learned);
    show_card_lines(r, report.card);
    // Only the first 8 KiB were read: the rest of the card may differ from
    // the card learned, which a dump (it checks the whole image) would tell.
    r.show(QT_TRANSLATE_NOOP("Gui", "Named from the learned table: from the first 8 KiB of a "
                                    "card read whole before; not checked whole this time."));
    return true;
}

bool game_list_stage(Reporter& r, InfoReport& report, FirstBlock& block) {
    const bool menu = is_builtin_menu(block.first.data(), block.first.size());
    if (report.flash_type == FLASH_TYPE_V3) {
        block.buffer.fill(0);
        if (read_dump(block.buffer.data(), block.buffer.size(), kMultiGameTableOffset) !=
            block.buffer.size())
            report.read_failed = true;
        const bool table = is_game_table(block.buffer.data(), block.buffer.size());
        if (menu || table)
            show_game_list(r, report, block.buffer.data());
        return menu || table;
    }
    if (menu) {
        // A V1 card's game table is not read: its menu tells what it is.
        report.multigame = true;
        r.show(QT_TRANSLATE_NOOP("Gui", "--Cartridge information--"));
        r.show_joined(QT_TRANSLATE_NOOP("Gui", "Title name: "),
                      QT_TRANSLATE_NOOP("Gui", "MultiGames"));
        r.show(QT_TRANSLATE_NOOP("Gui", "The card starts with the built-in menu program; its "
                                        "game list is shown for V3 cards only."));
    }
    return menu;
}

void identify_first_block_stage(Reporter& r, InfoReport& report, FirstBlock& block) {
    if (identify_by_header_stage(r, report, block) || identify_by_learned_stage(r, report, block))
        return;
    const bool flash = is_flash(report.flash_type);
    if (flash && all_bytes(block.first.data(), block.first.size(), 0xFF)) {
        report.empty_flash = true;
        r.show(QT_TRANSLATE_NOOP("Gui", "The flash card is empty (erased)."));
    } else if (flash) {
        report.needs_read = !game_list_stage(r, report, block);
    } else {
        // A card reading all zeros or all ones answers nothing worth reading.
        report.needs_read = !all_bytes(block.first.data(), block.first.size(), block.first[0]);
    }
}

void close_report_stage(Reporter& r, InfoReport& report, const FirstBlock& block) {
    // An empty slot reads as erased bytes on a reader without a flash chip.
    report.no_card = !report.read_failed && !is_flash(report.flash_type) &&
                     all_bytes(block.first.data(), block.first.size(), 0xFF);
    // What could not be read the first time is not read whole either.
    report.needs_read = report.needs_read && !report.read_failed;
    if (report.read_failed)
        r.show(QT_TRANSLATE_NOOP("Gui", "Can not read the card: the report above may be wrong."));
    if (report.no_card)
        r.show(QT_TRANSLATE_NOOP("Gui", "No card answers: the reader reads only erased bytes. Is "
                                        "a card inserted?"));
    else
        show_form_line(r, report.card.form);
    r.show_raw("<hr><br>");
}

InfoSession::InfoSession() = default;
InfoSession::~InfoSession() = default;
InfoSession::InfoSession(InfoSession&& other) noexcept = default;
InfoSession& InfoSession::operator=(InfoSession&& other) noexcept = default;

bool InfoSession::held() const {
    return claim_ && claim_->held();
}

void InfoSession::release() {
    claim_.reset();
    check_again_ = false;
}

InfoReport info_report(Reporter& r, InfoSession& session) {
    session.release();
    InfoReport report;
    auto claim = std::make_unique<ReaderClaim>();
    if (!claim_info_reader(r, report, *claim) || !identify_reader_stage(r, report))
        return report;
    FirstBlock block = read_first_block_stage(report);
    identify_first_block_stage(r, report, block);
    close_report_stage(r, report, block);
    // The card stays as the first block's read left it: started, in its first
    // window. Only a card to be read whole keeps the reader.
    if (report.needs_read) {
        session.claim_ = std::move(claim);
        session.first_ = block.first;
    }
    return report;
}

InfoReport info_report(Reporter& r) {
    InfoSession session;
    return info_report(r, session);
}

bool read_contents_stage(Reporter& r, InfoReport& report, const DatStore& dats, CardRead& read,
                         const std::uint8_t* first_block) {
    ReadOptions options;
    options.flash_type = report.flash_type;
    options.flash_capacity = report.flash_capacity;
    options.first_block = first_block;
    read = read_whole_card(r, dats, options);
    r.progress(100, 100);
    if (read.stopped) {
        r.show(QT_TRANSLATE_NOOP("Gui", "Stopped: the card was not identified."));
        return false;
    }
    if (!read.ok) {
        r.show(QT_TRANSLATE_NOOP("Gui", "Reading the card failed (was the device unplugged?)."));
        return false;
    }
    const std::uint8_t* rom = rom_buffer();
    report.contents_read = true;
    report.contents_size = read.size;
    // The catalog's one question, as the dump and quelpa-cli identify ask it.
    catalog::IdentifyOptions ask;
    ask.dats = &dats;
    report.facts = catalog::identify(rom, read.size, ask);
    report.contents_crc32 = report.facts.crc32;
    report.dat = report.facts.dat;
    return true;
}

void identify_contents_stage(Reporter& r, InfoReport& report, const CardRead& read) {
    const catalog::ListCheck& list = report.facts.list;
    // Two rows of the list may begin alike: the first block names the first
    // of them, the whole image the one it is.
    if (read.identified && list.row == read.info.row) {
        // The card was changed since the first part of the report.
        report.identified = true;
        report.identified_by = IdentifiedBy::FirstBlock;
        report.card = read.info;
        show_card_lines(r, report.card);
        return;
    }
    if (list.row < 0) {
        r.show_text(
            joined(Text("Gui", QT_TRANSLATE_NOOP("Gui", "Not in the card list: ")),
                   Text("Gui", QT_TRANSLATE_NOOP("Gui", "%1, %2 bytes"),
                        {"CRC32 " + hex_crc32(report.contents_crc32), std::to_string(read.size)})));
        show_dat_lines(r, DatWords::Info, report.dat, -1, false);
        return;
    }
    report.identified = true;
    report.identified_by = IdentifiedBy::Contents;
    fill_card_info(report.card, list.row);
    report.sha1_agrees = list.sha1_matches;
    show_card_lines(r, report.card);
    // The list's CRC is of the PC Engine form.
    report.contents_crc32 = card_record(list.row).image_crc32;
    const std::string listed = "CRC32 " + hex_crc32(report.contents_crc32);
    if (report.sha1_agrees)
        r.show(QT_TRANSLATE_NOOP("Gui", "Recognised by its whole contents; the SHA-1 agrees: "),
               listed);
    else
        r.show(QT_TRANSLATE_NOOP("Gui", "Recognised by its whole contents (CRC32), but the SHA-1 "
                                        "differs from the list's: "),
               listed);
    show_dat_lines(r, DatWords::Info, report.dat, list.row, report.sha1_agrees);
    // Only a card whose SHA-1 agrees is learned (learn_card checks it).
    learn_stage(r,
                QT_TRANSLATE_NOOP("Gui", "Learned: the next Info names this card without reading "
                                         "it whole."),
                read.first_crc32, list.row, list.sha1);
}

bool identify_by_contents(Reporter& r, InfoReport& report, InfoSession& session) {
    // Used up by this run, whatever its end: a second run starts afresh.
    InfoSession carried = std::move(session);
    session.release();
    const std::uint8_t* first_block = nullptr;
    ReaderClaim claim;
    if (carried.held()) {
        // Nothing else had the reader since the report, which left the card
        // started and in its first window. Asked to, the first 8 KiB are read
        // again: a card that gives other bytes is not the card reported.
        if (!carried.check_again_ || gives_first_block(carried.first_))
            first_block = carried.first_.data();
        else
            start_in_first_window();
    } else {
        // The report, the first part of Info, named the reader.
        claim = claim_reader_stage(r, false);
        if (claim.found == ReaderSearch::Missing)
            r.show(QT_TRANSLATE_NOOP("Gui", "Can not find device."));
        if (!claim.held())
            return false;
        // A run of its own: it holds the reader, and starts the card so it
        // reads from the first window whatever ran between the report and
        // this read.
        start_in_first_window();
    }
    r.show(QT_TRANSLATE_NOOP("Gui", "Reading the whole card to identify it by its contents..."));
    const DatStore dats = load_dats_stage(
        r, QT_TRANSLATE_NOOP("Gui", "The DATs file is damaged or not ours and is not used: "));
    CardRead read;
    if (!read_contents_stage(r, report, dats, read, first_block))
        return false;
    identify_contents_stage(r, report, read);
    return true;
}

bool identify_by_contents(Reporter& r, InfoReport& report) {
    InfoSession none;
    return identify_by_contents(r, report, none);
}

} // namespace quelpa
