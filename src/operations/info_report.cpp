#include "info_report.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "device/commands.h"
#include "device/discovery.h"
#include "operations/flash_chip.h"
#include "operations/html_text.h"
#include "operations/reader_claim.h"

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

} // namespace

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

InfoReport info_report(Reporter& r) {
    InfoReport report;
    if (!find_device("PCE")) {
        r.show(QT_TRANSLATE_NOOP("Gui", "Can not find device."));
        if (!boot_loader_seen().empty()) {
            report.boot_loader = true;
            report.identity = boot_loader_seen();
            r.show(QT_TRANSLATE_NOOP("Gui", "A reader/writer is in its boot loader: "),
                   html_escape(report.identity));
            r.show(QT_TRANSLATE_NOOP("Gui", "A firmware update did not finish; run Update to "
                                            "finish it, then the reader/writer works again."));
        }
        return report;
    }
    report.device_found = true;
    report.identity = device_identity();
    ReaderLock lock;
    SystemClock clock;
    if (!claim_reader(lock, device_root(), r, clock)) {
        report.reader_busy = true;
        return report;
    }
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
        return report;
    }
    report.flash_type = probe_flash_type();
    if (report.flash_type == FLASH_TYPE_V1) {
        r.show(QT_TRANSLATE_NOOP("Gui", "--Flash cart information--"));
        r.show(QT_TRANSLATE_NOOP("Gui", "Flash type: V1."));
    } else if (report.flash_type == FLASH_TYPE_V3) {
        r.show(QT_TRANSLATE_NOOP("Gui", "--Flash cart information--"));
        r.show(QT_TRANSLATE_NOOP("Gui", "Flash type: V3(support sf2)."));
    }
    r.show_raw("");

    // The probe leaves the card in flash work mode: a card start puts it in
    // run mode on its first window, so the card reads as a console sees it.
    card_start();
    // A short read leaves zeros behind, which read as an unknown card.
    std::array<std::uint8_t, kCardWindow> buffer{};
    read_dump(buffer.data(), buffer.size(), 0);
    report.identified = identify_card(buffer.data(), report.card);
    const CardInfo& card = report.card;

    if (report.identified) {
        r.show(QT_TRANSLATE_NOOP("Gui", "--Cartridge information--"));
        r.show(QT_TRANSLATE_NOOP("Gui", "Title name: \n"), html_escape(card.title));
        if (utf8_length(card.title_local) > 1)
            r.show_raw(html_escape(card.title_local));
        r.show(QT_TRANSLATE_NOOP("Gui", "Year: "), html_escape(card.year));
        r.show(QT_TRANSLATE_NOOP("Gui", "Company: "), html_escape(card.company));
        r.show(QT_TRANSLATE_NOOP("Gui", "Size: "), std::to_string(card.size));
    } else if (report.flash_type == FLASH_TYPE_V3) {
        buffer.fill(0);
        read_dump(buffer.data(), buffer.size(), kMultiGameTableOffset);
        if (buffer[0] != 0) {
            report.multigame = true;
            r.show(QT_TRANSLATE_NOOP("Gui", "--Cartridge information--"));
            r.show_joined(QT_TRANSLATE_NOOP("Gui", "Title name: "),
                          QT_TRANSLATE_NOOP("Gui", "MultiGames"));
            if (buffer[kMultiGameNameOffset] != 0) {
                report.games = multigame_names(buffer.data(), buffer.size());
                for (std::size_t k = 0; k < report.games.size(); ++k)
                    r.show_raw(std::to_string(k + 1) + ":" + html_escape(report.games[k]));
            }
        }
    }

    show_form_line(r, card.form);
    r.show_raw("<hr><br>");
    return report;
}

} // namespace quelpa
