/*
 * Flashes one image to a series of cards in the same reader and records a row for each card.
 * run_cards waits for a card only when the slot starts out empty, then loops: flash_run_card does
 * one card through flash_cartridge, card_row_good judges the row, and wait_for_next_card holds
 * until the slot has been seen empty and then filled. Those waits poll look_at_slot, which claims
 * the reader afresh for each look. The caller's Reporter carries both the messages and the stop
 * request, and two wrappers here filter it: one silences the polling, the other hides a stop from
 * a card in progress.
 */
#include "operations/card_run.h"

#include <algorithm>
#include <array>
#include <string>

#include "device/commands.h"
#include "device/discovery.h"
#include "device/protocol.h"
#include "operations/flash_chip.h"
#include "operations/reader_choice.h"
#include "operations/reader_claim.h"

namespace quelpa {

namespace {

// Says nothing; passes the stop request on.
class QuietReporter : public Reporter {
  public:
    explicit QuietReporter(Reporter& outer) : outer_(outer) {}
    void show(const char*, const std::string&) override {}
    void show_raw(const std::string&) override {}
    void show_text(const Text&) override {}
    void reader_used(const std::string&) override {}
    void progress(int, int) override {}
    bool cancelled() override { return outer_.cancelled(); }

  private:
    Reporter& outer_;
};

// Passes everything on but the stop request: a card being flashed is
// flashed and verified to the end, and the run stops after it.
class CardReporter : public Reporter {
  public:
    explicit CardReporter(Reporter& outer) : outer_(outer) {}
    void show(const char* source, const std::string& tail) override { outer_.show(source, tail); }
    void show_raw(const std::string& text) override { outer_.show_raw(text); }
    void show_joined(const char* first, const char* second) override {
        outer_.show_joined(first, second);
    }
    void show_text(const Text& text) override { outer_.show_text(text); }
    void reader_used(const std::string& name) override { outer_.reader_used(name); }
    void progress(int ile, int max) override { outer_.progress(ile, max); }
    void phase(const char* label) override { outer_.phase(label); }
    bool cancelled() override { return false; }

  private:
    Reporter& outer_;
};

// Discovery's "FW:" line off while it lives: the slot is looked at four
// times a second between cards, and the line would flood the output.
class NoDiscoveryLines {
  public:
    // The earlier setting is saved rather than assumed to be on, so a caller that had already
    // turned the lines off finds them still off afterwards.
    NoDiscoveryLines() : was_(discovery_lines()) { set_discovery_lines(false); }
    ~NoDiscoveryLines() { set_discovery_lines(was_); }
    // A copy would restore the setting a second time when destroyed, possibly in the middle of
    // another look.
    NoDiscoveryLines(const NoDiscoveryLines&) = delete;
    NoDiscoveryLines& operator=(const NoDiscoveryLines&) = delete;

  private:
    bool was_;
};

// Waits until the slot is in `wanted`, looking every `poll_ms`. False when
// a stop came first.
bool wait_for_slot(SlotState wanted, int poll_ms, Reporter& reporter, Clock& clock) {
    for (;;) {
        if (reporter.cancelled())
            return false;
        if (look_at_slot(reporter, clock) == wanted)
            return true;
        clock.wait_ms(poll_ms);
    }
}

} // namespace

// Card 3 of a run of 5 gives "Card 3 of 5"; with `cards` 0, a run of no set length, it gives "Card
// 3".
Text card_run_name(int number, int cards) {
    if (cards > 0)
        return Text("CardRun", QT_TRANSLATE_NOOP("CardRun", "Card %1 of %2"),
                    {std::to_string(number), std::to_string(cards)});
    return Text("CardRun", QT_TRANSLATE_NOOP("CardRun", "Card %1"), {std::to_string(number)});
}

CardRow flash_run_card(const CardRunRequest& request, int number, Reporter& reporter,
                       Clock& clock) {
    reporter.show_text(joined(card_run_name(number, request.cards),
                              Text("CardRun", QT_TRANSLATE_NOOP("CardRun", ": flashing."))));
    CardReporter card_reporter(reporter);
    CardRow row;
    row.number = number;
    const std::int64_t started = clock.now_ms();
    // With stop_ends_card the flash sees the caller's own reporter and so its stop request;
    // otherwise it gets the wrapper whose cancelled() is false, and run_cards notices the stop
    // once the card is done.
    row.outcome =
        flash_cartridge(request.flash, request.stop_ends_card ? reporter : card_reporter, clock);
    row.ms = clock.now_ms() - started;
    return row;
}

// A card that flashed but was not verified counts as good only when the request did not ask for
// verification.
bool card_row_good(const CardRunRequest& request, const CardRow& row) {
    return row.outcome.ok && (row.outcome.verified || !request.flash.verify);
}

Text card_result_line(int number, int cards, bool good) {
    return joined(card_run_name(number, cards),
                  good ? Text("CardRun", QT_TRANSLATE_NOOP("CardRun", ": verified."))
                       : Text("CardRun", QT_TRANSLATE_NOOP("CardRun", ": failed.")));
}

bool wait_for_next_card(int poll_ms, Reporter& reporter, Clock& clock) {
    // The order matters: the finished card is still in the slot, and waiting for Card straight
    // away would take it for the next one.
    return wait_for_slot(SlotState::Empty, poll_ms, reporter, clock) &&
           wait_for_slot(SlotState::Card, poll_ms, reporter, clock);
}

// Stricter than card_row_good, as it ignores whether verification was asked for. A run of 5 that
// ended after 3 good cards is false, and so is an open-ended run with no rows, for which all_of
// alone would return true.
bool CardRunOutcome::all_verified(int cards) const {
    const bool all_done = cards > 0 ? static_cast<int>(rows.size()) == cards : !rows.empty();
    return all_done && std::all_of(rows.begin(), rows.end(), [](const CardRow& row) {
               return row.outcome.ok && row.outcome.verified;
           });
}

SlotState look_at_slot(Reporter& reporter, Clock& clock) {
    QuietReporter quiet(reporter);
    // Declared before the search so that it covers each return below.
    const NoDiscoveryLines no_lines;
    if (find_reader(quiet, false) != ReaderSearch::Found)
        return SlotState::Unknown;
    // Lives until the look returns, so one claim covers the start, the read and the probe.
    ReaderLock lock;
    if (!claim_reader(lock, device_root(), quiet, clock))
        return SlotState::Unknown;
    // Info's rule: anything but erased bytes is a card (or a chip still
    // erasing); erased bytes are a card only when a chip answers.
    std::array<std::uint8_t, kBlockSize> block{};
    // A failed or short read must leave here: `block` starts as zeros, which the test for erased
    // bytes below would take for a card's contents.
    if (!card_start().complete(kBlockSize) ||
        read_dump(block.data(), block.size(), 0) != block.size())
        return SlotState::Unknown;
    if (!std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0xFF; }))
        return SlotState::Card;
    // Probed only when the whole block reads 0xFF; a card with other contents is recognised
    // without it. The card is started again after the probe, whatever it answered.
    const int type = probe_flash_type();
    card_start();
    return type == FLASH_TYPE_NONE ? SlotState::Empty : SlotState::Card;
}

CardRunOutcome run_cards(const CardRunRequest& request, Reporter& reporter, Clock& clock) {
    CardRunOutcome run;
    // A negative count becomes 0, meaning no set length: `last` is then never true, and the run
    // ends by a stop, a lost reader or a failure that stops it.
    const int cards = std::max(0, request.cards);
    // Only an empty slot is waited for: with no reader, or one another program
    // uses, the first card's flash says so and the run ends without waiting.
    if (look_at_slot(reporter, clock) == SlotState::Empty) {
        reporter.show(QT_TRANSLATE_NOOP("CardRun", "Waiting for a card in the slot..."));
        if (!wait_for_slot(SlotState::Card, request.poll_ms, reporter, clock)) {
            run.stopped = true;
            return run;
        }
    }
    CardRunRequest counted = request;
    counted.cards = cards;
    for (int number = 1;; ++number) {
        const CardRow row = flash_run_card(counted, number, reporter, clock);
        // Stored before the checks below, so the row of a card that failed or never got a command
        // is in the outcome too.
        run.rows.push_back(row);
        const bool good = card_row_good(request, row);
        const bool last = cards > 0 && number == cards;
        // Tested ahead of the failure rule, so a flash that sent no commands ends the run as
        // reader_lost, even without stop_on_failure.
        if (!row.outcome.commands_sent) {
            run.reader_lost = true;
            return run;
        }
        if (!good && request.stop_on_failure) {
            reporter.show_text(joined(
                card_run_name(number, cards),
                Text("CardRun", QT_TRANSLATE_NOOP("CardRun", ": failed. The run stops here."))));
            run.stopped_on_failure = true;
            return run;
        }
        // Comes before the stop check: a stop asked during the last card changes nothing, and the
        // run ends as complete, not stopped. A last card that fails under stop_on_failure has
        // already returned above.
        if (last) {
            reporter.show_text(card_result_line(number, cards, good));
            return run;
        }
        if (reporter.cancelled()) {
            reporter.show_text(
                joined(card_run_name(number, cards),
                       good ? Text("CardRun",
                                   QT_TRANSLATE_NOOP("CardRun", ": verified. Stopped on request."))
                            : Text("CardRun",
                                   QT_TRANSLATE_NOOP("CardRun", ": failed. Stopped on request."))));
            run.stopped = true;
            return run;
        }
        reporter.show_text(joined(
            card_run_name(number, cards),
            good ? Text("CardRun", QT_TRANSLATE_NOOP("CardRun", ": verified. Take it out and put "
                                                                "in the next card."))
                 : Text("CardRun", QT_TRANSLATE_NOOP("CardRun", ": failed. Take it out and put in "
                                                                "the next card."))));
        if (!wait_for_next_card(request.poll_ms, reporter, clock)) {
            reporter.show(QT_TRANSLATE_NOOP("CardRun", "Stopped on request while waiting for "
                                                       "the next card."));
            run.stopped = true;
            return run;
        }
    }
}

} // namespace quelpa
