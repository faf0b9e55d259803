// FileState_win32.cpp - a file's state on Windows: volume serial, file index, size and last write time.
#include "FileState.h"

#include <windows.h>

namespace velmora::platform {

FileState StateOf(const std::filesystem::path& path) {
    FileState state;
    // No access asked for: the attributes can be read even while another program holds the file.
    HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return state;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    const DWORD type = GetFileType(file);
    CloseHandle(file);
    if (!known) return state;
    const auto wide = [](DWORD high, DWORD low) { return (std::uint64_t(high) << 32) | low; };
    state.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || type != FILE_TYPE_DISK ? FileKind::Other
                                                                                              : FileKind::Regular;
    state.size = std::int64_t(wide(info.nFileSizeHigh, info.nFileSizeLow));
    state.identity = std::to_string(info.dwVolumeSerialNumber) + ':' +
                     std::to_string(wide(info.nFileIndexHigh, info.nFileIndexLow)) + ':' + std::to_string(state.size) +
                     ':' +
                     std::to_string(wide(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
    return state;
}

}  // namespace velmora::platform
