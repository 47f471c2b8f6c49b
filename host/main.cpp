// Process entry: placeholder until the hosts exist.
#include "platform/emulated_pc.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
    powerOnPc();
    runVistrel(argc, argv);
}
