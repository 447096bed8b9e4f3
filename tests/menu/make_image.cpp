// Builds a multi-game image for the menu tests:
//   make_image GAMES_DIR OUT pce|tgx|tgx-console
// "tgx-console" writes the TurboGrafx-16 image as that console's CPU reads it
// (the card's bytes bit-reversed once more by its reversed data lines).
#include "romtools/multirom.h"
#include "romtools/transforms.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_image GAMES_DIR OUT pce|tgx|tgx-console\n");
        return 2;
    }
    const std::string mode = argv[3];
    const bool toPce = mode == "pce";
    quelpa::MultiRomBuilder builder;
    // The menu file lookup goes to an empty place: the built-in menus are tested.
    if (!builder.build(argv[1], "/nonexistent", toPce,
                       [](const std::string& p, const std::string&) { std::fprintf(stderr, "cannot read %s\n", p.c_str()); })) {
        return 1;
    }
    std::vector<std::uint8_t> image(builder.image(), builder.image() + builder.length());
    if (mode == "tgx-console") {
        quelpa::reverseBits(image.data(), static_cast<std::int32_t>(image.size()));
    }
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(image.data(), 1, image.size(), f) != image.size() || std::fclose(f) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    for (const quelpa::MultiRomEntry& e : builder.entries()) {
        std::printf("%d %s 0x%06X 0x%06X\n", e.number, e.name.c_str(), static_cast<unsigned>(e.offset),
                    static_cast<unsigned>(e.length));
    }
    return 0;
}
