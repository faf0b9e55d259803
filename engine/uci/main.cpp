// main.cpp - velmora-engine: the built-in engine as a UCI engine on standard input and output;
// "velmora-engine bench [depth]" runs the benchmark and exits.
#include "UciEngine.h"

#include <charconv>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // Output is written (and flushed) line by line under the session's lock, also by the search
    // thread; reading input must not flush it from the reading thread as well.
    std::cin.tie(nullptr);
    if (argc > 1) {
        if (std::strcmp(argv[1], "bench") == 0) {
            int depth = 7;
            if (argc > 2) {
                const char* end = argv[2] + std::strlen(argv[2]);
                auto [ptr, ec] = std::from_chars(argv[2], end, depth);
                if (ec != std::errc() || ptr != end || depth < 1 || depth > 20) {
                    std::cerr << "velmora-engine: bench depth must be a number from 1 to 20\n";
                    return 2;
                }
            }
            velmora::RunBench(depth, std::cout);
            return 0;
        }
        std::cerr << "usage: velmora-engine [bench [depth]]\n";
        return 2;
    }
    velmora::UciEngine uci(std::cout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!uci.Command(line)) return 0;
    }
    uci.Finish();
    return 0;
}
