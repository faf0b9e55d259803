// FileVersionResource_posix.cpp - Linux program files carry no version resource; the program keeps its own record.
#include "FileVersionResource.h"

namespace velmora::platform {

std::optional<FileVersionNumbers> ReadFileVersionResource(const std::filesystem::path&) { return std::nullopt; }

}  // namespace velmora::platform
