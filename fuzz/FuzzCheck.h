// FuzzCheck.h - what the fuzz targets share: a property check that ends the run as a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

// A property of the input that must hold: when it does not, the target says which and aborts,
// so that libFuzzer keeps the input as a finding.
#define FUZZ_REQUIRE(condition, what)                                                      \
    do {                                                                                   \
        if (!(condition)) {                                                                \
            std::fprintf(stderr, "\nPROPERTY VIOLATED (%s:%d): %s\n  check: %s\n", __FILE__, \
                         __LINE__, std::string(what).c_str(), #condition);                 \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

namespace velmora::fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at each '\n' (the separator is dropped); at most maxParts, the last takes the rest.
inline std::vector<std::string> Lines(std::string_view text, std::size_t maxParts = SIZE_MAX) {
    std::vector<std::string> parts;
    while (parts.size() + 1 < maxParts) {
        const auto cut = text.find('\n');
        if (cut == std::string_view::npos) break;
        parts.emplace_back(text.substr(0, cut));
        text.remove_prefix(cut + 1);
    }
    parts.emplace_back(text);
    return parts;
}

}  // namespace velmora::fuzz
