// The hooks the running host filled; empty until a host starts.
#include "platform/host_hooks.h"

HostHooks hostHooks;
