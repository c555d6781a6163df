// invitation-data: the makers' tool for the data folder.
#include "tools/data/commands.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// Each command has a row joining its name to its runner and to its usage printer.
struct Command {
    const char* name;
    int (*run)(int argc, char** argv);
    void (*usage)(std::FILE* to);
};

// This order is also the order of the sections in the full usage.
constexpr Command COMMANDS[] = {
    {"build", RunDataBuild, PrintBuildUsage},
    {"check", RunDataCheck, PrintCheckUsage},
    {"decode", RunDataDecode, PrintDecodeUsage},
    {"page", RunDataPage, PrintPageUsage},
};

void PrintUsage(std::FILE* to) {
    std::fprintf(to,
                 "invitation-data: builds, checks and decodes the data folder the program reads,\n"
                 "and says what the web page takes from the texts.\n\n");
    for (const Command& command : COMMANDS) {
        command.usage(to);
        std::fprintf(to, "\n");
    }
    std::fprintf(to, "invitation-data --help, or COMMAND --help: this, or one command's part of it.\n");
}

}  // namespace

bool AsksForHelp(int argc, char** argv) {
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

int main(int argc, char** argv) {
    // Only argv[1] is checked here, so "--help", "-h" or "help" as the first word prints the whole
    // usage to stdout, while "build --help" goes on to the command's own help.
    if (argc >= 2 && (AsksForHelp(1, argv + 1) || std::strcmp(argv[1], "help") == 0)) {
        PrintUsage(stdout);
        return 0;
    }
    for (const Command& command : COMMANDS)
        if (argc >= 2 && std::strcmp(argv[1], command.name) == 0) {
            // A --help or -h anywhere after the command name wins, even where it stands as an
            // option's value.
            if (AsksForHelp(argc - 2, argv + 2)) {
                command.usage(stdout);
                return 0;
            }
            // The runner gets only the arguments after the command's name.
            return command.run(argc - 2, argv + 2);
        }
    // An unknown command is named on stderr before the usage. With no command at all, only the
    // usage is printed, with status 2.
    if (argc >= 2) std::fprintf(stderr, "invitation-data: no command \"%s\"\n\n", argv[1]);
    PrintUsage(stderr);
    return 2;
}
