// FileStateTest.cpp - a file's state: missing, regular or not, and changed when it is replaced or rewritten.
#include "FileState.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;
using velmora::platform::FileKind;
using velmora::platform::StateOf;

TEST(FileStateTest, TellsKindsAndChanges) {
    std::random_device random;
    const fs::path folder = fs::temp_directory_path() / ("velmora-state-" + std::to_string(random()));
    fs::create_directory(folder);
    struct Remove {
        fs::path at;
        ~Remove() {
            std::error_code ignored;
            fs::remove_all(at, ignored);
        }
    } remove{folder};
    const auto write = [](const fs::path& path, const char* text) { std::ofstream(path, std::ios::binary) << text; };

    EXPECT_EQ(StateOf(folder / "nada.ini").kind, FileKind::Missing);
    EXPECT_EQ(StateOf(folder).kind, FileKind::Other);

    const fs::path file = folder / "Velmora.ini";
    write(file, "[Geral]\n");
    const auto first = StateOf(file);
    EXPECT_EQ(first.kind, FileKind::Regular);
    EXPECT_EQ(first.size, 8);
    EXPECT_FALSE(first.identity.empty());
    EXPECT_EQ(StateOf(file).identity, first.identity);

    // Replaced by a rename with contents of the same size, at once: another file all the same.
    write(folder / "novo.ini", "[Outro]\n");
    fs::rename(folder / "novo.ini", file);
    const auto replaced = StateOf(file);
    EXPECT_EQ(replaced.size, 8);
    EXPECT_NE(replaced.identity, first.identity);

    write(file, "[Geral]\nNivel=3\n");
    EXPECT_NE(StateOf(file).identity, replaced.identity);
}
