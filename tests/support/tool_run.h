// Runs one of our command-line tools as a maker runs it: its status, its stdout and its stderr.
#pragma once

#include "tests/support/scratch_folder.h"

#include <cstdio>
#include <string>
#include <sys/wait.h>

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// `command` is a shell command line; its stderr goes through a file in `folder` so that a
// tool writing much to both cannot block on a full pipe.
inline ToolRun RunCommandIn(const ScratchFolder& folder, const std::string& command) {
    const std::string errFile = (folder.path / "stderr.txt").string();
    ToolRun run{-1, {}, {}};
    std::FILE* pipe = popen((command + " 2>'" + errFile + "'").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, got);
    const int wait = pclose(pipe);
    run.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
    run.err = FileContents(errFile);
    return run;
}
