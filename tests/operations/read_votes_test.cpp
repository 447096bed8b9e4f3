// The vote of a block's reads, without a device: a value reads of one shape
// gave is not taken against reads of other shapes that disagree.

#include <gtest/gtest.h>

#include <vector>

#include "operations/read_votes.h"

namespace quelpa {
namespace {

TEST(ReadVotes, ReadsOfOneShapeDoNotOutvoteReadsOfOthers) {
    const ReadShape first_pass{0, 0, false};
    const ReadShape second_pass{0x2000, 0, true}; // its read began 8 KiB before the block
    const ReadShape at_start{0, 0, true};         // its read began at the block
    struct Read {
        std::uint8_t value;
        ReadShape shape;
    };
    const ReadShape lead1{512, 0, true}, lead2{1024, 0, true}, lead3{1536, 0, true};
    const struct {
        const char* what;
        std::vector<Read> reads;
        std::uint8_t value;
        ByteState state;
    } cases[] = {
        {"the re-reads all start where the first pass did and repeat its byte",
         {{0xA7, first_pass},
          {0xAF, second_pass},
          {0xA7, at_start},
          {0xA7, at_start},
          {0xA7, at_start},
          {0xA7, at_start},
          {0xA7, at_start},
          {0xA7, at_start},
          {0xA7, at_start},
          {0xA7, at_start}},
         0xA7,
         ByteState::Unresolved},
        {"the re-reads start elsewhere each time",
         {{0xA7, first_pass}, {0xAF, second_pass}, {0xAF, lead1}, {0xAF, lead2}, {0xAF, lead3}},
         0xAF,
         ByteState::Recovered},
        // Reads cut alike that disagree among themselves: a one-off flip,
        // outvoted however the reads were cut.
        {"a one-off flip in the first pass",
         {{0xA7, first_pass},
          {0xAF, at_start},
          {0xAF, at_start},
          {0xAF, at_start},
          {0xAF, at_start}},
         0xAF,
         ByteState::Recovered},
        {"a one-off flip in the second pass, cut as the re-reads",
         {{0xAF, first_pass},
          {0xA7, at_start},
          {0xAF, at_start},
          {0xAF, at_start},
          {0xAF, at_start}},
         0xAF,
         ByteState::Recovered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BlockReads reads(1);
        for (const Read& read : c.reads)
            reads.add(&read.value, read.shape);
        EXPECT_TRUE(reads.settled());
        std::uint8_t value = 0;
        ByteState state = ByteState::Stable;
        reads.decide(&value, &state);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(state, c.state);
    }
}

// A value of one shape against another is worth reading on for: a read cut
// another way may yet settle it.
TEST(ReadVotes, ABlockOfOneShapeOnlyIsReadOn) {
    BlockReads reads(1);
    const std::uint8_t wrong = 0xA7, right = 0xAF;
    reads.add(&wrong, ReadShape{0, 0, false});
    reads.add(&right, ReadShape{0x2000, 0, true});
    for (int k = 0; k < 4; ++k)
        reads.add(&wrong, ReadShape{0, 0, true});
    EXPECT_FALSE(reads.settled());
}

} // namespace
} // namespace quelpa
