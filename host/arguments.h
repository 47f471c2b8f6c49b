// The argument vector as the DOS program is to see it, and what the host
// keeps of the command line to name the host files in its own messages.
#pragma once

#include <string>
#include <utility>
#include <vector>

// What the host answers itself, before the emulated PC is powered on.
enum class HostAnswer { None, Help, Version };
// --help, -h or --version among the arguments before a `--`.
HostAnswer hostAnswer(int argc, char** argv);

// One argument: a host path (absolute, or relative with an existing first
// component), also after a leading `@`, becomes a DOS path whose existing
// components are their DOS names; anything else (options, DOS forms such as
// rose or sub\PIC.GIF, patterns) is unchanged. A result that would read as an
// option (or a slide file) keeps `.\` in front. False when it is a host path
// outside drive C:.
bool translateArgument(const std::string& argument, std::string& translated);

struct CommandLine {
    // the program's argument vector, element 0 kept
    std::vector<std::string> arguments;
    // the one file argument as typed (without its `@`; "-" for standard
    // input) and what the program was handed for it (with its `@`); both
    // empty without a file argument and with several files
    std::string typedFile;
    std::string handedFile;
    bool slideFile = false;
    // several files given: drive Z: lists them. For each file listed, its
    // DOS name there is worked out by the drive; the host keeps its name in
    // the listing and the argument as typed.
    bool severalFiles = false;
    std::vector<std::pair<std::string, std::string>> typedOfListed;
    // file arguments given, and those left out of the list
    int filesGiven = 0;
    int filesLeftOut = 0;
};

// Reads the command line Linux style and hands the program DOS forms:
// options by the program's own grammar (what cannot be one is a path),
// `--` ends the options, `-` is standard input; several files become drive
// Z:'s list, a path too deep for DOS a substituted drive Z:. False, after
// one line on standard error, when the run is refused (a path outside drive
// C:, a relative one from a working directory outside it, standard input
// that cannot be read).
bool prepareCommandLine(int argc, char** argv, CommandLine& line);
