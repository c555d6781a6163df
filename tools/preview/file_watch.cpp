// The preview's watch over an assets folder: inotify on every folder, the saves read from its events.
#include "tools/preview/file_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Counted as a save: a file closed after writing (so a partial write never counts), moved in,
// deleted or moved away.
constexpr uint32_t FILE_EVENTS = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;
// New or moved-in subfolders are watched in turn, and the *_SELF events tell when a watched folder
// itself goes; IN_ONLYDIR makes inotify_add_watch fail on anything but a folder.
constexpr uint32_t FOLDER_EVENTS = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Checked by IsScratchName only on names longer than the ending, so a file named just "~" is kept.
constexpr const char* SCRATCH_ENDINGS[] = {"~", ".swp", ".swo", ".swx", ".bak", ".tmp", ".part"};

// The root is the empty folder, so its files come out as "a.txt", not "/a.txt".
std::string Below(const std::string& folder, std::string_view name) {
    return folder.empty() ? std::string(name) : folder + "/" + std::string(name);
}

// Watches a folder and those below it; the files found in them are added to `found`.
void WatchTree(FileWatch& watch, const std::string& folder, std::vector<std::string>* found) {
    const fs::path path = folder.empty() ? fs::path(watch.root) : fs::path(watch.root) / folder;
    int wd = inotify_add_watch(watch.fd, path.c_str(), FILE_EVENTS | FOLDER_EVENTS);
    // A folder that cannot be watched is passed over, and so is everything below it.
    if (wd < 0) return;
    // Adding the same path again gives the same descriptor, which overwrites its own entry.
    watch.folders[wd] = folder;
    std::error_code code;
    // With the error_code form, an unreadable folder yields an empty loop instead of a throw.
    for (const fs::directory_entry& entry : fs::directory_iterator(path, code)) {
        const std::string name = entry.path().filename().string();
        // A scratch folder such as ".git" is skipped together with all that is below it.
        if (IsScratchName(name)) continue;
        if (entry.is_directory(code))
            WatchTree(watch, Below(folder, name), found);
        else if (found)
            found->push_back(Below(folder, name));
    }
}

}  // namespace

bool IsScratchName(std::string_view name) {
    if (name.empty() || name.front() == '.' || name == "4913") return true;
    if (name.size() > 1 && name.front() == '#' && name.back() == '#') return true;
    for (std::string_view ending : SCRATCH_ENDINGS)
        if (name.size() > ending.size() && name.substr(name.size() - ending.size()) == ending) return true;
    return false;
}

bool StartFileWatch(FileWatch& watch, const std::string& root, std::string* error) {
    // Non-blocking, so the read loop in TakeSavedFiles ends on EAGAIN instead of waiting.
    watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch.fd < 0) {
        *error = std::string("cannot watch for saves: ") + std::strerror(errno);
        return false;
    }
    watch.root = root;
    // Passing no list means the files already there at start are not reported as saved.
    WatchTree(watch, "", nullptr);
    // An empty map means even the root failed, so errno still holds inotify_add_watch's reason.
    if (watch.folders.empty()) {
        *error = "cannot watch " + root + ": " + std::strerror(errno);
        StopFileWatch(watch);
        return false;
    }
    return true;
}

void StopFileWatch(FileWatch& watch) {
    if (watch.fd >= 0) close(watch.fd);
    watch.fd = -1;
    watch.folders.clear();
}

bool WaitForFileNews(const FileWatch& watch, int milliseconds) {
    pollfd wanted{watch.fd, POLLIN, 0};
    // A failed poll counts as no news.
    return poll(&wanted, 1, milliseconds) > 0 && (wanted.revents & POLLIN);
}

std::vector<std::string> TakeSavedFiles(FileWatch& watch) {
    std::vector<std::string> saved;
    // Aligned so that the cast to inotify_event below is valid.
    alignas(inotify_event) std::array<char, 16384> buffer;
    for (;;) {
        ssize_t got = read(watch.fd, buffer.data(), buffer.size());
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // Advanced before any continue, so each skipped event is still stepped over.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            auto folder = watch.folders.find(event->wd);
            // Events still queued for a watch that is already erased are dropped.
            if (folder == watch.folders.end()) continue;
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                // IN_IGNORED is the kernel's notice that the watch is gone, so only then is its
                // descriptor erased.
                if (event->mask & IN_IGNORED) watch.folders.erase(folder);
                continue;
            }
            // Events without a name are about the watched folder itself.
            if (event->len == 0) continue;
            const std::string name = event->name;
            if (IsScratchName(name)) continue;
            const std::string path = Below(folder->second, name);
            if (event->mask & IN_ISDIR) {
                // The files a new folder already holds count as saved, since they were written
                // before its watch existed.
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) WatchTree(watch, path, &saved);
                continue;
            }
            if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)) saved.push_back(path);
        }
    }
    // A file that shows up in several events is reported once, and the list comes out in path
    // order.
    std::sort(saved.begin(), saved.end());
    saved.erase(std::unique(saved.begin(), saved.end()), saved.end());
    return saved;
}
