// Command-line options and the adapter choice.
#pragma once

// Returns the file argument, or nullptr. Ends the program on an unknown option.
const char* parseOptions(int argc, char** argv);
