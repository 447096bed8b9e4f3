#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: quelpa-cli COMMAND [ARGS]\n");
        return argc < 2 ? 2 : 0;
    }
    std::fprintf(stderr, "quelpa-cli: unknown command '%s'\n", argv[1]);
    return 2;
}
