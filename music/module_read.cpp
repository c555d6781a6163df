// The module file's bytes, read through the file hooks: no player here, so that a
// program that only hands the bytes on (the browser's page) does not link libopenmpt.
#include "music/module_file.h"

#include "platform/files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace {

// Larger files are no modules of ours; refused before they are read.
constexpr int64_t MAX_MODULE_BYTES = 64 << 20;

}  // namespace

// The module's bytes through the file hooks; empty, with `failure` saying why,
// when there are none to load.
std::vector<char> ReadModuleFile(const std::string& path, std::string* failure) {
    std::vector<char> bytes;
    void* file = ModuleFileOpen(path.c_str());
    if (!file) {
        *failure = FileErrorText(errno);
        return bytes;
    }
    int32_t size = -1;
    if (ModuleFileSeek(file, 0, 2) == 0) size = ModuleFileTell(file);
    if (size == 0) {
        *failure = "it is empty";
    } else if (size < 0 || size > MAX_MODULE_BYTES) {
        *failure = "it is larger than 64 MiB";
    } else {
        bytes.resize(static_cast<size_t>(size));
        if (ModuleFileSeek(file, 0, 0) != 0 || ModuleFileRead(bytes.data(), size, file) != size) {
            *failure = "it cannot be read";
            bytes.clear();
        }
    }
    ModuleFileClose(file);
    return bytes;
}

// --- File hooks -------------------------------------------------------------------

void* ModuleFileOpen(const char* name) { return OpenRegularFileStream(name); }

int32_t ModuleFileClose(void* handle) {
    if (!handle) return -1;
    return std::fclose(static_cast<FILE*>(handle)) == 0 ? 0 : -1;
}

int32_t ModuleFileRead(void* buffer, int32_t length, void* handle) {
    if (!handle || !buffer || length <= 0) return 0;
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(length), static_cast<FILE*>(handle)));
}

int32_t ModuleFileSeek(void* handle, int32_t position, int8_t mode) {
    if (!handle) return -1;
    int origin;
    switch (mode) {
    case 0: origin = SEEK_SET; break;
    case 1: origin = SEEK_CUR; break;
    case 2: origin = SEEK_END; break;
    default: return -1;
    }
    return std::fseek(static_cast<FILE*>(handle), position, origin) == 0 ? 0 : -1;
}

int32_t ModuleFileTell(void* handle) {
    if (!handle) return -1;
    long position = std::ftell(static_cast<FILE*>(handle));
    return position >= 0 && position <= INT32_MAX ? static_cast<int32_t>(position) : -1;
}
