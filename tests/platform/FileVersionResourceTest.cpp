// FileVersionResourceTest.cpp - a program file's version resource: read on Windows, absent on Linux and from plain files.
#include "FileVersionResource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

using velmora::platform::ReadFileVersionResource;
namespace fs = std::filesystem;

namespace {

fs::path OwnProgramFile() {
#ifdef _WIN32
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return self;
#else
    return fs::read_symlink("/proc/self/exe");
#endif
}

}  // namespace

TEST(FileVersionResource, OwnProgramFileAndFilesWithout) {
    const auto own = ReadFileVersionResource(OwnProgramFile());
#ifdef _WIN32
    // The test program is built with a version resource of 7.2.40.65535 (the largest number a
    // part can hold).
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->major, 7);
    EXPECT_EQ(own->minor, 2);
    EXPECT_EQ(own->release, 40);
    EXPECT_EQ(own->build, 65535);
#else
    EXPECT_FALSE(own.has_value());
#endif
    const fs::path plain = fs::temp_directory_path() / ("velmora-version-" + std::to_string(std::random_device{}()));
    std::ofstream(plain) << "MZ no version information here\n";
    EXPECT_FALSE(ReadFileVersionResource(plain).has_value());
    fs::remove(plain);
    EXPECT_FALSE(ReadFileVersionResource(plain).has_value());  // no such file
}
