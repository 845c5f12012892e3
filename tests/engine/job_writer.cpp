// Lays out a job folder the way a preparation does before it starts the engine: writes the
// engine's embedded modules, draft templates and placeholder font into the folder named by the
// only argument, through the engine host's own writer. Built with the tests only.
#include <cstdio>

#include "capcut/prep/engine_host.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <job folder>\n", argv[0]);
        return 2;
    }
    auto written = kelvaro::capcut::write_engine_files(argv[1]);
    if (!written) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
