// Saves in a folder and every folder below it, told by the system's own notification (inotify).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct FileWatch {
    int fd = -1;
    std::string root;
    std::map<int, std::string> folders;   // watch descriptor: its folder below the root ("" for the root)
};

// Watches `root` and every folder below it; false with the reason in `error`.
bool StartFileWatch(FileWatch& watch, const std::string& root, std::string* error);
void StopFileWatch(FileWatch& watch);

// Waits up to `milliseconds` (0: only looks) for news; true when there is some.
bool WaitForFileNews(const FileWatch& watch, int milliseconds);

// The files saved since the last call, as paths below the root ("pages/faq-3.txt"), each
// once, without waiting. A file counts as saved when it is closed after writing or moved
// or renamed into place (never at a partial write), and also when it goes away. A folder
// made since is watched from then on and the files already in it count as saved.
// Editors' and file managers' own files are left out (IsScratchName).
std::vector<std::string> TakeSavedFiles(FileWatch& watch);

// Hidden files, backups and swap files: ".x", "x~", "#x#", "x.swp", "x.bak", vim's "4913".
bool IsScratchName(std::string_view name);
