// The process-wide settings record and shared values of the entry flow.
#include "viewer/settings.h"

ViewerSettings settings;
char directoryPrefix[80] = {};
int16_t catalogueCount = 0;
int16_t listColumns = 0;
DecodeResult lastDecodeResult = nullptr;
bool selectionActive = false;
