// Temporary weak placeholders so that every folder links while the others are
// being written. A real definition in vistrel_core always wins; this file goes
// once every folder is complete.
#include <cstdlib>

#include "colour/dither.h"
#include "colour/palette_mapping.h"
#include "gif/decoder.h"
#include "gif/input_reader.h"
#include "gif/lzw.h"
#include "platform/display_adapter.h"
#include "platform/emulated_pc.h"
#include "platform/host_hooks.h"
#include "platform/system_services.h"
#include "host/hosts.h"
#include <cstdio>
#include "raster/image_output.h"
#include "raster/presentation.h"
#include "raster/scrolling.h"
#include "selection/catalogue.h"
#include "selection/commands.h"
#include "selection/help_info.h"
#include "selection/list_screen.h"
#include "shell/entry.h"
#include "shell/error_report.h"
#include "shell/file_spec.h"
#include "shell/options.h"
#include "shell/settings.h"
#include "slides/sequence.h"
#include "slides/slide_file.h"

#define WEAK [[gnu::weak]]

// platform

// shell


// colour

// raster

