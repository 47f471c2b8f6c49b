// The process-wide emulated PC.
#include "platform/emulated_pc.h"

EmulatedPc emulatedPc;
