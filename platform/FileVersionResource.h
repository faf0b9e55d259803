// FileVersionResource.h - the version a program file carries in the operating system's own record of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace velmora::platform {

// A file version as Windows keeps it: four numbers, "major.minor.release.build".
struct FileVersionNumbers {
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t release = 0;
    std::uint16_t build = 0;
};

// The version resource of a program file. Nothing when the file has none or cannot be read, and
// always nothing on Linux, whose program files carry no such resource.
std::optional<FileVersionNumbers> ReadFileVersionResource(const std::filesystem::path& file);

}  // namespace velmora::platform
