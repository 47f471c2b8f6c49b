// The argument vector as the DOS program is to see it.
#pragma once

#include <string>
#include <vector>

// One argument: a host path (absolute, or relative with an existing first
// component), also after a leading `@`, becomes a DOS path whose existing
// components are their DOS names; anything else (options, DOS forms such as
// rose or sub\PIC.GIF, patterns) is unchanged. False when it is a host path
// outside drive C:.
bool translateArgument(const std::string& argument, std::string& translated);
// Every argument translated, element 0 kept. False, after one line on
// standard error naming the path and VISTREL_ROOT, when an argument lies
// outside drive C:. When several file arguments remain (a pattern the shell
// expanded), says once on standard error that only the first is shown.
bool translateArguments(int argc, char** argv, std::vector<std::string>& arguments);
