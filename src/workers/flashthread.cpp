/*
 * Flashes one card per run on a worker thread and keeps the rows of a card table from run to run.
 * A run either begins a new table with the card in the slot or goes to flashNextCard, which waits
 * for a card change and adds a row. The rows and the verified flag are written on the worker
 * thread without a lock, which is why others may read them only between runs.
 */
#include "flashthread.h"
#include "host_path.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "operations/card_table.h"
#include "operations/clock.h"
#include "operations/flash.h"

namespace {

quelpa::CardRunRequest cardRequest(const QString& fileName, const QString& patchName) {
    quelpa::CardRunRequest request;
    // The path is in the form used to open the file, while the display name is UTF-8 for messages;
    // outside Windows the two can differ in encoding.
    request.flash.path = hostPath(fileName);
    request.flash.display_name = QDir::toNativeSeparators(fileName).toStdString();
    if (!patchName.isEmpty()) {
        request.flash.patch_path = hostPath(patchName);
        request.flash.patch_display_name = QDir::toNativeSeparators(patchName).toStdString();
    }
    // A table without a count: "Card 2", not "Card 2 of N".
    request.cards = 0;
    // Stop ends the card being flashed, as it ends a Flash.
    request.stop_ends_card = true;
    return request;
}

} // namespace

void FlashThread::run() {
    runOperation([this](quelpa::Reporter& r) {
        quelpa::SystemClock system;
        // Waits hand the thread's pending events their turn; a worker
        // without an event loop has none, and then only sleeps.
        system.set_idle_hook([] {
            if (QAbstractEventDispatcher::instance())
                QCoreApplication::processEvents();
        });
        // A clock given to setClock takes the place of the local one, and the idle hook above is
        // then not used.
        quelpa::Clock& clock = clock_ ? *clock_ : system;
        if (nextCard)
            return flashNextCard(r, clock);
        // A Flash begins a new table, its card the first.
        cards_.clear();
        firstVerified_ = false;
        const quelpa::CardRunRequest request = cardRequest(fileName, patchName);
        quelpa::CardRow row;
        row.number = 1;
        const std::int64_t started = clock.now_ms();
        row.outcome = quelpa::flash_cartridge(request.flash, r, clock);
        row.ms = clock.now_ms() - started;
        // Only a flash that is both ok and verified enters the table. One that is ok but not
        // verified still returns 1, yet leaves the table empty.
        firstVerified_ = row.outcome.ok && row.outcome.verified;
        if (firstVerified_)
            cards_.push_back(row);
        return row.outcome.ok ? 1 : 0;
    });
}

int FlashThread::flashNextCard(quelpa::Reporter& reporter, quelpa::Clock& clock) {
    const quelpa::CardRunRequest request = cardRequest(fileName, patchName);
    // With the first card's row in the table the size is 1, so this card is number 2.
    const int number = static_cast<int>(cards_.size()) + 1;
    reporter.show_text(quelpa::Text(
        "FlashThread",
        QT_TRANSLATE_NOOP("FlashThread", "Waiting for the card in the slot to be taken out and "
                                         "the next one put in (card %1)..."),
        {std::to_string(number)}));
    // A stop during the wait returns before a row is added, so the table and the next number stay
    // as they were.
    if (!quelpa::wait_for_next_card(request.poll_ms, reporter, clock)) {
        reporter.show_text(quelpa::Text(
            "CardRun",
            QT_TRANSLATE_NOOP("CardRun", "Stopped on request while waiting for the next card.")));
        return 0;
    }
    const quelpa::CardRow row = quelpa::flash_run_card(request, number, reporter, clock);
    // Unlike the first card, a failed one is kept too: if card 2 fails, the next run is card 3.
    cards_.push_back(row);
    const bool good = quelpa::card_row_good(request, row);
    reporter.show_text(quelpa::card_result_line(number, request.cards, good));
    reporter.show_text(quelpa::card_table_head());
    for (const quelpa::CardRow& card : cards_)
        reporter.show_text(quelpa::card_table_line(card, request.flash.verify));
    return good ? 1 : 0;
}
