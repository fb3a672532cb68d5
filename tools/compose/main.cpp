// sparse-compose: writes the program's song as an XM file ("-" for standard
// output).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/compose/song.h"
#include "tools/output/output_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: sparse-compose OUTPUT.xm\n");
        return 2;
    }
    const std::vector<std::uint8_t> bytes = compose::ComposeModuleBytes();
    std::string error;
    if (!WriteWholeOutputFile(argv[1], bytes, &error)) {
        std::fprintf(stderr, "sparse-compose: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
