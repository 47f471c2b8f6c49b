// The program's door to DOS (INT 21h) and the PC BIOS (INT 10h, INT 16h, data
// area 0040h): the program's folders include this header, never the files
// behind it. On Linux the services are served by the emulated PC of
// emulated_pc.h; callers see only what the DOS and BIOS calls would give.
#pragma once

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/find.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/text_screen.h"
#include "platform/upper_case.h"
