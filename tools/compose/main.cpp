// sparse-compose: writes the program's song as an XM file.
#include <cstdio>
#include <vector>

#include "tools/compose/song.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sparse-compose OUTPUT.xm\n");
        return 2;
    }
    const std::vector<std::uint8_t> bytes = compose::ComposeModuleBytes();
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::fprintf(stderr, "sparse-compose: cannot write %s\n", argv[1]);
        return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "sparse-compose: writing %s failed\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
