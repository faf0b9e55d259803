// FileState.h - what tells one state of a file from another, asked of the system without opening it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace velmora::platform {

enum class FileKind : std::uint8_t { Missing, Regular, Other };

struct FileState {
    FileKind kind = FileKind::Missing;  // Missing also when the system could not tell
    std::int64_t size = 0;
    // The file's volume and number (a file replaced by a rename is another one), its size and the
    // time of its last change as finely as the system keeps it; equal texts mean an unchanged file.
    std::string identity;
};

// The state of the file at path, a link followed.
FileState StateOf(const std::filesystem::path& path);

}  // namespace velmora::platform
