// The argument vector as the DOS program is to see it.
#pragma once

#include <string>
#include <vector>

// One argument: a host absolute path (it starts with `/` and holds a further
// `/`; an option never does), also after a leading `@`, becomes a DOS path
// whose existing components are their DOS names; anything else is unchanged.
std::string translateArgument(const std::string& argument);
// Every argument translated, element 0 kept. When several file arguments
// remain (a pattern the shell expanded), says once on standard error that
// only the first is shown.
std::vector<std::string> translateArguments(int argc, char** argv);
