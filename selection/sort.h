// The four sort orders of the file catalogue.
#pragma once

#include <cstdint>

enum SortOrder : uint8_t { BySize, ByDateTime, ByName, ByExtension };

// Selected entries first by selection number, then the order's own key.
void sortEntries(SortOrder order);
