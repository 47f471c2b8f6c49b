// Power-on of the emulated PC.
#pragma once

// Sets the PC up from the environment (VISTREL_ADAPTER, VISTREL_DOS_MEMORY_KB,
// VISTREL_ROOT): adapter kind and its ROM, memory pool, drive C:.
void powerOnPc();
