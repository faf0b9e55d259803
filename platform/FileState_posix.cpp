// FileState_posix.cpp - a file's state on Linux: stat's device, inode, size and change time.
#include "FileState.h"

#include <sys/stat.h>

namespace velmora::platform {

FileState StateOf(const std::filesystem::path& path) {
    struct stat st {};
    FileState state;
    if (::stat(path.c_str(), &st) != 0) return state;
    state.kind = S_ISREG(st.st_mode) ? FileKind::Regular : FileKind::Other;
    state.size = st.st_size;
    state.identity = std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' + std::to_string(st.st_size) +
                     ':' + std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
    return state;
}

}  // namespace velmora::platform
