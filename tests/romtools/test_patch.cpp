// IPS and BPS patches: every record and action against small images, every
// way a patch is damaged or refused, a BPS made and applied back, and which
// form of an image file a patch is applied to.
#include "romtools/patch.h"
#include "romtools/patch_formats.h"
#include "romtools/transforms.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

using namespace quelpa;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An image-like pattern, different for each seed.
Bytes pattern(std::size_t n, unsigned seed) {
    Bytes v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i * 37 + (i >> 9) * 11 + seed * 101);
    return v;
}

Bytes reversed(Bytes v) {
    reverseBits(v.data(), static_cast<std::int32_t>(v.size()));
    return v;
}

// An IPS record: offset, then the data (or an RLE run when `rle`).
Bytes ipsRecord(std::uint32_t offset, const Bytes& data) {
    Bytes r{static_cast<std::uint8_t>(offset >> 16), static_cast<std::uint8_t>(offset >> 8),
            static_cast<std::uint8_t>(offset), static_cast<std::uint8_t>(data.size() >> 8),
            static_cast<std::uint8_t>(data.size())};
    return r + data;
}

Bytes ipsRun(std::uint32_t offset, std::uint16_t count, std::uint8_t value) {
    return Bytes{static_cast<std::uint8_t>(offset >> 16),
                 static_cast<std::uint8_t>(offset >> 8),
                 static_cast<std::uint8_t>(offset),
                 0,
                 0,
                 static_cast<std::uint8_t>(count >> 8),
                 static_cast<std::uint8_t>(count),
                 value};
}

Bytes ips(const Bytes& records, const Bytes& tail = {}) {
    return bytesOf("PATCH") + records + bytesOf("EOF") + tail;
}

// A BPS written action by action, its checksums worked out at the end.
struct BpsBuilder {
    Bytes out = bytesOf("BPS1");
    std::int64_t sourceAt = 0;
    std::int64_t targetAt = 0;

    void number(std::uint64_t data) {
        while (true) {
            const auto x = static_cast<std::uint8_t>(data & 0x7F);
            data >>= 7;
            if (data == 0) {
                out.push_back(static_cast<std::uint8_t>(0x80 | x));
                return;
            }
            out.push_back(x);
            --data;
        }
    }
    BpsBuilder(std::uint64_t sourceSize, std::uint64_t targetSize, const std::string& meta = {}) {
        number(sourceSize);
        number(targetSize);
        number(meta.size());
        out = out + bytesOf(meta);
    }
    void action(int kind, std::uint64_t length) { number((length - 1) << 2 | kind); }
    void relative(std::int64_t by) {
        number(static_cast<std::uint64_t>(by < 0 ? -by : by) << 1 | (by < 0 ? 1 : 0));
    }
    BpsBuilder& sourceRead(std::uint64_t n) {
        action(0, n);
        return *this;
    }
    BpsBuilder& targetRead(const Bytes& data) {
        action(1, data.size());
        out = out + data;
        return *this;
    }
    BpsBuilder& sourceCopy(std::int64_t from, std::uint64_t n) {
        action(2, n);
        relative(from - sourceAt);
        sourceAt = from + static_cast<std::int64_t>(n);
        return *this;
    }
    BpsBuilder& targetCopy(std::int64_t from, std::uint64_t n) {
        action(3, n);
        relative(from - targetAt);
        targetAt = from + static_cast<std::int64_t>(n);
        return *this;
    }
    Bytes finish(const Bytes& source, const Bytes& target) const {
        return finishWith(patchCrc32(source.data(), source.size()),
                          patchCrc32(target.data(), target.size()));
    }
    Bytes finishWith(std::uint32_t sourceCrc, std::uint32_t targetCrc) const {
        Bytes p = out;
        for (const std::uint32_t v : {sourceCrc, targetCrc})
            for (int i = 0; i < 4; ++i)
                p.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        const std::uint32_t own = patchCrc32(p.data(), p.size());
        for (int i = 0; i < 4; ++i)
            p.push_back(static_cast<std::uint8_t>(own >> (8 * i)));
        return p;
    }
};

// The actions of a BPS by kind (SourceRead, TargetRead, SourceCopy,
// TargetCopy), read the way the format gives them.
std::array<int, 4> bpsActions(const Bytes& p) {
    std::size_t at = 4;
    const auto number = [&] {
        std::uint64_t data = 0, shift = 1;
        while (true) {
            const std::uint8_t x = p[at++];
            data += (x & 0x7F) * shift;
            if (x & 0x80)
                return data;
            shift <<= 7;
            data += shift;
        }
    };
    number();
    const std::uint64_t target = number();
    at += number();
    std::array<int, 4> counts{};
    for (std::uint64_t out = 0; out < target;) {
        const std::uint64_t command = number();
        const std::uint64_t length = (command >> 2) + 1;
        ++counts[command & 3];
        if ((command & 3) == 1)
            at += length;
        else if ((command & 3) >= 2)
            number();
        out += length;
    }
    return counts;
}

} // namespace

TEST(Ips, AppliesEveryKindOfRecord) {
    const Bytes source = bytesOf("0123456789");
    const struct {
        const char* what;
        Bytes patch;
        Bytes expected;
        int records;
    } cases[] = {
        {"a record", ips(ipsRecord(2, bytesOf("ab"))), bytesOf("01ab456789"), 1},
        {"an RLE run", ips(ipsRun(1, 3, 'z')), bytesOf("0zzz456789"), 1},
        {"records in turn, the later one wins",
         ips(ipsRecord(0, bytesOf("xy")) + ipsRun(1, 2, '-')), bytesOf("x--3456789"), 2},
        {"past the end: the gap reads zero", ips(ipsRecord(12, bytesOf("E"))),
         bytesOf("0123456789") + Bytes{0, 0} + bytesOf("E"), 1},
        {"a run of no bytes changes nothing", ips(ipsRun(40, 0, 'q')), source, 1},
        {"the truncation cuts", ips(ipsRecord(0, bytesOf("A")), {0, 0, 4}), bytesOf("A123"), 1},
        {"the truncation grows", ips({}, {0, 0, 12}), source + Bytes{0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PatchApplied r =
            applyIps(source.data(), source.size(), c.patch.data(), c.patch.size());
        ASSERT_TRUE(r.ok()) << (r.damage ? r.damage : "");
        EXPECT_EQ(r.output, c.expected);
        EXPECT_EQ(r.records, c.records);
    }
}

// A record at 0x454F46 starts with the bytes "EOF": it is a record when more
// follows than a truncation.
TEST(Ips, ARecordAtTheOffsetThatReadsEofIsARecord) {
    const Bytes source = bytesOf("abc");
    const Bytes patch = ips(ipsRecord(0x454F46, bytesOf("!")));
    const PatchApplied r = applyIps(source.data(), source.size(), patch.data(), patch.size());
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.output.size(), 0x454F47u);
    EXPECT_EQ(r.output[0x454F46], '!');
    EXPECT_EQ(r.write_end, 0x454F47);
    EXPECT_FALSE(r.truncation);
    // The same bytes with only a truncation after "EOF" end the patch.
    const Bytes ended = ips({}, {0, 0, 2});
    const PatchApplied cut = applyIps(source.data(), source.size(), ended.data(), ended.size());
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(cut.output, bytesOf("ab"));
    EXPECT_TRUE(cut.truncation);
}

TEST(Ips, ADamagedPatchGivesNothing) {
    const Bytes source = bytesOf("0123456789");
    const struct {
        const char* what;
        Bytes patch;
        const char* damage;
    } cases[] = {
        {"no EOF", bytesOf("PATCH") + ipsRecord(0, bytesOf("ab")), patch_damage::kNoEnd},
        {"data cut short", bytesOf("PATCH") + Bytes{0, 0, 1, 0, 9, 'a'}, patch_damage::kEndsEarly},
        {"an RLE run cut short", bytesOf("PATCH") + Bytes{0, 0, 1, 0, 0, 0, 4},
         patch_damage::kEndsEarly},
        {"EOF then one byte", ips({}, {7}), patch_damage::kEndsEarly},
        {"a record header cut short", bytesOf("PATCH") + Bytes{0, 0, 1, 0},
         patch_damage::kEndsEarly},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PatchApplied r =
            applyIps(source.data(), source.size(), c.patch.data(), c.patch.size());
        EXPECT_EQ(r.defect, PatchDefect::Damaged);
        EXPECT_STREQ(r.damage, c.damage);
        EXPECT_TRUE(r.output.empty());
    }
}

TEST(PatchFormat, IsToldByTheFirstBytes) {
    EXPECT_EQ(patchFormat(bytesOf("PATCHEOF").data(), 8), PatchFormat::Ips);
    EXPECT_EQ(patchFormat(bytesOf("BPS1").data(), 4), PatchFormat::Bps);
    EXPECT_EQ(patchFormat(bytesOf("PATC").data(), 4), PatchFormat::Unknown);
    EXPECT_EQ(patchFormat(bytesOf("UPS1xxxx").data(), 8), PatchFormat::Unknown);
    const Bytes source = bytesOf("abc");
    const Bytes other = bytesOf("UPS1 not ours");
    EXPECT_EQ(applyIps(source.data(), 3, other.data(), other.size()).defect,
              PatchDefect::NotAPatch);
    EXPECT_EQ(applyBps(source.data(), 3, other.data(), other.size()).defect,
              PatchDefect::NotAPatch);
}

TEST(Bps, AppliesEveryAction) {
    const Bytes source = bytesOf("ABCDEFGHIJKLMNOP");
    // "ABCD" read in place, "xyz" from the patch, "MNO" copied from further
    // on, "AB" copied from behind, then "Bx" copied from the target and
    // "xxxx" as a run copied into itself.
    const Bytes target = bytesOf("ABCDxyzMNOABBxxxxx");
    BpsBuilder b(source.size(), target.size(), "made by hand");
    b.sourceRead(4).targetRead(bytesOf("xyz")).sourceCopy(12, 3).sourceCopy(0, 2);
    b.targetCopy(1, 1).targetCopy(4, 1).targetCopy(13, 4);
    const Bytes patch = b.finish(source, target);
    const PatchApplied r = applyBps(source.data(), source.size(), patch.data(), patch.size());
    ASSERT_TRUE(r.ok()) << (r.damage ? r.damage : "");
    EXPECT_EQ(std::string(r.output.begin(), r.output.end()), "ABCDxyzMNOABBxxxxx");
    EXPECT_EQ(r.bps.metadata, "made by hand");
    EXPECT_EQ(r.target_crc, patchCrc32(target.data(), target.size()));
}

TEST(Bps, EveryDamageAndWrongImageIsRefused) {
    const Bytes source = bytesOf("ABCDEFGH");
    const Bytes target = bytesOf("ABCDxyGH");
    const auto good = [&] {
        BpsBuilder b(8, 8);
        b.sourceRead(4).targetRead(bytesOf("xy")).sourceCopy(6, 2);
        return b;
    };
    const struct {
        const char* what;
        Bytes patch;
        Bytes source;
        PatchDefect defect;
        const char* damage;
    } cases[] = {
        {"the patch's own checksum",
         [&] {
             Bytes p = good().finish(source, target);
             p[7] ^= 1;
             return p;
         }(),
         source, PatchDefect::PatchChecksum, nullptr},
        {"another source", good().finish(source, target), bytesOf("ABCDEFGX"),
         PatchDefect::SourceChecksum, nullptr},
        {"a source of another size", good().finish(source, target), bytesOf("ABCDEFGHI"),
         PatchDefect::SourceChecksum, nullptr},
        {"a result it does not promise", good().finishWith(patchCrc32(source.data(), 8), 1234),
         source, PatchDefect::TargetChecksum, nullptr},
        {"too short", bytesOf("BPS1") + Bytes(10, 0x80), source, PatchDefect::Damaged,
         patch_damage::kTooShort},
        {"an action past the target",
         [&] {
             BpsBuilder b(8, 8);
             b.sourceRead(9);
             return b.finish(source, target);
         }(),
         source, PatchDefect::Damaged, patch_damage::kPastTarget},
        {"a read past the source",
         [&] {
             BpsBuilder b(8, 10);
             b.sourceRead(10);
             return b.finish(source, bytesOf("ABCDEFGH??"));
         }(),
         source, PatchDefect::Damaged, patch_damage::kOutsideSource},
        {"a copy from before the source",
         [&] {
             BpsBuilder b(8, 8);
             b.sourceCopy(-1, 8);
             return b.finish(source, target);
         }(),
         source, PatchDefect::Damaged, patch_damage::kOutsideSource},
        {"a copy of target bytes not written yet",
         [&] {
             BpsBuilder b(8, 8);
             b.sourceRead(2).targetCopy(2, 6);
             return b.finish(source, target);
         }(),
         source, PatchDefect::Damaged, patch_damage::kOutsideTarget},
        {"actions that stop short",
         [&] {
             BpsBuilder b(8, 8);
             b.sourceRead(4);
             return b.finish(source, target);
         }(),
         source, PatchDefect::Damaged, patch_damage::kActionCut},
        {"bytes after the last action",
         [&] {
             BpsBuilder b = good();
             b.sourceRead(1);
             return b.finish(source, target);
         }(),
         source, PatchDefect::Damaged, patch_damage::kLeftOver},
        {"metadata past the end",
         [&] {
             BpsBuilder b(8, 8);
             b.out.back() = 0xFF; // the metadata size
             return b.finish(source, target);
         }(),
         source, PatchDefect::Damaged, patch_damage::kMetadata},
        {"a number without end",
         [&] {
             BpsBuilder b(8, 8);
             b.out.resize(4);
             b.out.insert(b.out.end(), 12, 0x00);
             return b.finish(source, target);
         }(),
         source, PatchDefect::Damaged, patch_damage::kBadNumber},
        {"a target larger than any card image",
         [&] {
             BpsBuilder b(8, std::uint64_t{1} << 40);
             b.sourceRead(8);
             return b.finish(source, target);
         }(),
         source, PatchDefect::TooLarge, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PatchApplied r =
            applyBps(c.source.data(), c.source.size(), c.patch.data(), c.patch.size());
        EXPECT_EQ(r.defect, c.defect);
        if (c.damage) {
            EXPECT_STREQ(r.damage, c.damage);
        }
        EXPECT_TRUE(r.output.empty());
    }
}

// A made BPS gives the modified file back from the original, whatever
// changed between them.
TEST(Bps, AMadePatchGivesTheModifiedFileBack) {
    const Bytes base = pattern(70000, 1);
    const auto changed = [&](auto edit) {
        Bytes v = base;
        edit(v);
        return v;
    };
    const struct {
        const char* what;
        Bytes original, modified;
        bool small = true;
    } cases[] = {
        {"the same", base, base},
        {"bytes changed here and there", base, changed([](Bytes& v) {
             for (std::size_t i = 100; i < v.size(); i += 977)
                 v[i] ^= 0x5A;
         })},
        {"a block inserted", base,
         changed([](Bytes& v) { v.insert(v.begin() + 3000, 500, 0x42); })},
        {"a block removed", base,
         changed([](Bytes& v) { v.erase(v.begin() + 10000, v.begin() + 12000); })},
        {"a block moved", base,
         changed([&](Bytes& v) { std::memcpy(v.data() + 40000, base.data() + 1000, 4096); })},
        {"grown with a run", base, changed([](Bytes& v) { v.resize(v.size() + 9000, 0xFF); })},
        {"cut", base, changed([](Bytes& v) { v.resize(100); })},
        {"from nothing", Bytes{}, base, false},
        {"to nothing", base, Bytes{}},
        {"unrelated", base, pattern(50000, 7), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const CreatedPatch made = createBpsPatch(c.original, c.modified);
        const PatchApplied r =
            applyBps(c.original.data(), c.original.size(), made.bytes.data(), made.bytes.size());
        ASSERT_TRUE(r.ok()) << (r.damage ? r.damage : "");
        EXPECT_EQ(r.output, c.modified);
        EXPECT_EQ(made.target_crc, patchCrc32(c.modified.data(), c.modified.size()));
        EXPECT_EQ(made.bytes_changed, bytesChanged(c.original, c.modified));
        // An edit of a file costs bytes for the edit, not for the file.
        if (c.small) {
            EXPECT_LT(made.bytes.size(), 1000u);
        }
    }
    // A change of each kind makes each action.
    Bytes modified = base;
    std::memcpy(modified.data() + 20000, base.data() + 50000, 2000);
    std::fill(modified.begin() + 30000, modified.begin() + 30100, 0x00);
    modified[35000] ^= 1;
    const CreatedPatch made = createBpsPatch(base, modified);
    const std::array<int, 4> kinds = bpsActions(made.bytes);
    for (int kind = 0; kind < 4; ++kind)
        EXPECT_GT(kinds[static_cast<std::size_t>(kind)], 0) << "action " << kind;
    // Far smaller than the file it makes.
    EXPECT_LT(made.bytes.size(), 200u);
}

TEST(PatchName, GivesTheCrcInBracketsOrParentheses) {
    const struct {
        const char* name;
        std::optional<std::uint32_t> crc;
    } cases[] = {
        {"Game (J) [CRC 1A2B3C4D].ips", 0x1A2B3C4D},
        {"Game (J) [1a2b3c4d].bps", 0x1A2B3C4D},
        {"Game (CRC32: DEADBEEF).ips", 0xDEADBEEF},
        {"Game [crc-32=0000ffff].ips", 0x0000FFFF},
        {"Game [CRC 32AB12CD].ips", 0x32AB12CD},
        {"/some/dir [12345678]/Game.ips", std::nullopt},
        {"dir\\Game (12345678).ips", 0x12345678},
        {"Game (J) (1990) [T+Eng].ips", std::nullopt},
        {"Game [1A2B3C4D5].ips", std::nullopt},
        {"Game [1A2B3C4G].ips", std::nullopt},
        {"Game (1A2B3C4D].ips", std::nullopt},
        {"Game [bad] (0a0b0c0d).ips", 0x0A0B0C0D},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crcInPatchName(c.name), c.crc) << c.name;
}

// The form a BPS was made for is found by its source checksum: with or
// without the header, in either byte form; the result is what the patch
// makes from that form.
TEST(PatchImage, ABpsIsAppliedToTheFormItWasMadeFor) {
    const Bytes image = pattern(0x4000, 2);
    // Bit-reversed, the header reads the same.
    const Bytes header(512, 0x81);
    Bytes modified = image;
    modified[0x123] ^= 0xFF;
    const struct {
        const char* what;
        Bytes file;
        Bytes madeFrom;
        PatchSourceForm form;
    } cases[] = {
        {"plain", image, image, {false, false}},
        {"header left out", header + image, image, {false, false}},
        {"header kept", header + image, header + image, {true, false}},
        {"other byte form", reversed(image), image, {false, true}},
        {"other byte form, header kept", header + reversed(image), header + image, {true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes target = c.madeFrom;
        target[target.size() - image.size() + 0x123] ^= 0xFF;
        const Bytes patch = createBpsPatch(c.madeFrom, target).bytes;
        const PatchOutcome o =
            patchImage(c.file.data(), c.file.size(), patch.data(), patch.size(), "p.bps");
        ASSERT_TRUE(o.ok()) << patchRefusalName(o.refusal);
        EXPECT_EQ(o.form.header, c.form.header);
        EXPECT_EQ(o.form.reversed, c.form.reversed);
        EXPECT_EQ(o.output, target);
        EXPECT_EQ(o.bytes_changed, 1);
        EXPECT_EQ(o.image_start(), c.form.header ? 512u : 0u);
    }
}

// An IPS says nothing of its image: the form without the header, unless the
// file name's CRC-32 is another form's.
TEST(PatchImage, AnIpsTakesTheFormItsNameGives) {
    const Bytes image = pattern(0x4000, 3);
    const Bytes file = Bytes(512, 0) + image;
    const Bytes patch = ips(ipsRecord(0, bytesOf("Z")));
    const auto crcName = [](const Bytes& b) {
        char name[40];
        std::snprintf(name, sizeof name, "Game [%08X].ips", patchCrc32(b.data(), b.size()));
        return std::string(name);
    };
    const struct {
        std::string name;
        PatchSourceForm form;
    } cases[] = {
        {"Game.ips", {false, false}},
        {crcName(image), {false, false}},
        {crcName(file), {true, false}},
        {crcName(reversed(image)), {false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PatchOutcome o =
            patchImage(file.data(), file.size(), patch.data(), patch.size(), c.name);
        ASSERT_TRUE(o.ok()) << patchRefusalName(o.refusal);
        EXPECT_EQ(o.form.header, c.form.header);
        EXPECT_EQ(o.form.reversed, c.form.reversed);
        EXPECT_EQ(o.output[0], 'Z');
    }
}

// Each refusal: the overridable ones let through with force (the result
// there, the check named), the others never.
TEST(PatchImage, RefusesAndForceLetsOnlyTheOverridableThrough) {
    const Bytes image = pattern(0x4000, 4);
    Bytes other = image;
    other[5] ^= 1;
    const Bytes ipsPatch = ips(ipsRecord(0x10, bytesOf("new")));
    const Bytes bpsPatch = createBpsPatch(other, image).bytes;
    const struct {
        const char* what;
        Bytes file;
        Bytes patch;
        std::string name;
        PatchRefusal refusal;
    } cases[] = {
        {"a CRC in the name no form has", image, ipsPatch, "Game [12345678].ips",
         PatchRefusal::NameCrc},
        {"past the largest card", image, ips(ipsRecord(0x7FFFFF, bytesOf("ab"))), "p.ips",
         PatchRefusal::PastCard},
        {"nothing changed", image, ips(ipsRecord(0, Bytes(image.begin(), image.begin() + 9))),
         "p.ips", PatchRefusal::ChangesNothing},
        {"not a patch", image, bytesOf("hello"), "p.ips", PatchRefusal::NotAPatch},
        {"damaged", image, bytesOf("PATCH"), "p.ips", PatchRefusal::Damaged},
        {"made for another image", image, bpsPatch, "p.bps", PatchRefusal::SourceChecksum},
        {"its own checksum", image,
         [&] {
             Bytes p = createBpsPatch(image, other).bytes;
             p[6] ^= 1;
             return p;
         }(),
         "p.bps", PatchRefusal::PatchChecksum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PatchOutcome refused =
            patchImage(c.file.data(), c.file.size(), c.patch.data(), c.patch.size(), c.name);
        EXPECT_EQ(refused.refusal, c.refusal);
        EXPECT_EQ(patchOverridable(c.refusal), !refused.output.empty());
        const PatchOutcome forced =
            patchImage(c.file.data(), c.file.size(), c.patch.data(), c.patch.size(), c.name, true);
        if (patchOverridable(c.refusal)) {
            EXPECT_TRUE(forced.ok());
            EXPECT_EQ(forced.let_through, std::vector<PatchRefusal>{c.refusal});
            EXPECT_EQ(forced.output, refused.output);
        } else {
            EXPECT_EQ(forced.refusal, c.refusal);
            EXPECT_TRUE(forced.output.empty());
        }
    }
    // A kept header does not count against the card.
    const Bytes headed = Bytes(512, 0) + pattern(0x800000, 5);
    const Bytes last = ips(ipsRecord(0x8001FF, bytesOf("!")));
    const std::string name = [&] {
        char n[40];
        std::snprintf(n, sizeof n, "[%08x].ips", patchCrc32(headed.data(), headed.size()));
        return std::string(n);
    }();
    const PatchOutcome kept =
        patchImage(headed.data(), headed.size(), last.data(), last.size(), name);
    EXPECT_TRUE(kept.ok()) << patchRefusalName(kept.refusal);
    EXPECT_TRUE(kept.form.header);
}
