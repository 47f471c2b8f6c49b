// What `vistrel --help` and `vistrel --version` print, Linux style, before
// the DOS program sees its arguments.
#pragma once

// The short usage on standard output; false when it could not be written.
bool printUsage();
// "vistrel 2.0" on standard output; false when it could not be written.
bool printVersion();
