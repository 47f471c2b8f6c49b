// The host code under test is built into the vistrel executable only, not
// into a library; its tests compile the files they need here.
#include "host/arguments.cpp"
#include "host/headless.cpp"
#include "host/headless_capture.cpp"
#include "host/headless_script.cpp"
#include "host/png_writer.cpp"
