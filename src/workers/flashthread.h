#pragma once

#include "worker.h"

#include <vector>

#include "operations/card_run.h"

namespace quelpa {
class Clock;
}

class FlashThread : public Worker {
    Q_OBJECT
  public:
    FlashThread() = default;

    // Path of the file this run works on; set before each start.
    QString fileName;
    // A patch applied to it in memory before the flash; empty for none.
    QString patchName;

    // What a start does: flash the card in the slot (the first card of a
    // table), or wait until that card has been taken out and another put
    // in, then flash that one with the same file (the next card). Set
    // before each start.
    bool nextCard = false;

    // The cards flashed since the last Flash, one row each, the first that
    // Flash. Read only while no run is going.
    const std::vector<quelpa::CardRow>& cards() const { return cards_; }
    // The last Flash (not a next card) verified: next cards may follow.
    // Read only while no run is going.
    bool firstCardVerified() const { return firstVerified_; }

    // The clock the flash waits on (the system clock unless a test sets
    // another). Not owned; set only while no run is going.
    void setClock(quelpa::Clock* clock) { clock_ = clock; }

  protected:
    void run() override;

  private:
    // A card change, then the next card and the table's lines.
    int flashNextCard(quelpa::Reporter& reporter, quelpa::Clock& clock);

    quelpa::Clock* clock_ = nullptr;
    std::vector<quelpa::CardRow> cards_;
    bool firstVerified_ = false;
};
