// The commands of invitation-data; each takes the arguments after its name and
// returns the exit status.
#pragma once

#include <cstdio>

int RunDataBuild(int argc, char** argv);
int RunDataCheck(int argc, char** argv);
int RunDataDecode(int argc, char** argv);
int RunDataPage(int argc, char** argv);

// Each command's usage with every option, for its --help (stdout, status 0) and
// for a wrong command line (stderr, status 2).
void PrintBuildUsage(std::FILE* to);
void PrintCheckUsage(std::FILE* to);
void PrintDecodeUsage(std::FILE* to);
void PrintPageUsage(std::FILE* to);

// True when the arguments ask for help.
bool AsksForHelp(int argc, char** argv);
