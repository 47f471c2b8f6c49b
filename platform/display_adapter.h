// The program's door to the EGA/VGA adapter, as the raster output programs
// it: the program's folders include this header, never the files behind it.
// The I/O ports of the Sequencer, Graphics Controller, CRT Controller and
// Attribute Controller, video memory at A000h in write mode 0, the BIOS
// palette and EGA-information calls, the VEGA ROM at C000h and the BIOS data
// area bytes the VEGA mode sets, and runs of video memory accesses in one call.
#pragma once

#include "platform/adapter_bios.h"
#include "platform/vga_ports.h"
#include "platform/video_memory.h"
#include "platform/video_runs.h"
