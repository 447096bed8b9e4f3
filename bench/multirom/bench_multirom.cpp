// Builds a multi-game image from a folder and writes it: the whole job of the
// builder, for timing against `cat` of the same files.
//   bench_multirom GAMES_DIR OUT
#include "romtools/multirom.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_multirom GAMES_DIR OUT\n");
        return 2;
    }
    quelpa::MultiRomBuilder builder;
    if (!builder.build(argv[1], ".", true)) {
        return 1;
    }
    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f) {
        return 1;
    }
    const auto n = static_cast<std::size_t>(builder.length());
    const bool ok = std::fwrite(builder.image(), 1, n, f) == n;
    return (std::fclose(f) == 0 && ok) ? 0 : 1;
}
