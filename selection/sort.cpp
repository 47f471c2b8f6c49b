// The four sort orders of the catalogue: selected entries first by selection
// number, then the order's own key; an in-place quick sort on whole records.
#include "selection/sort.h"

#include <cstring>
#include <utility>

#include "selection/catalogue.h"
#include "viewer/settings.h"

namespace {

// Negative when a belongs before b, 0 when the keys are all equal.
int compareEntries(const FileEntry& a, const FileEntry& b, SortOrder order) {
    if (a.order != b.order)
        return a.order < b.order ? -1 : 1;
    switch (order) {
    case BySize:
        return a.size < b.size ? -1 : (a.size > b.size ? 1 : 0);
    case ByDateTime:
        if (a.date != b.date)
            return a.date < b.date ? -1 : 1;
        return a.time < b.time ? -1 : (a.time > b.time ? 1 : 0);
    case ByName:
        return std::strcmp(a.name, b.name);
    case ByExtension: {
        int byExtension = std::strcmp(a.extension, b.extension);
        return byExtension != 0 ? byExtension : std::strcmp(a.baseName, b.baseName);
    }
    }
    return 0;
}

// Hoare partition around the middle record; recursion goes into the smaller
// half only, so the stack stays within log2(880) frames even on sorted input.
void quickSort(FileEntry* entries, int low, int high, SortOrder order) {
    while (low < high) {
        FileEntry pivot = entries[low + (high - low) / 2];
        int i = low - 1;
        int j = high + 1;
        for (;;) {
            do
                ++i;
            while (compareEntries(entries[i], pivot, order) < 0);
            do
                --j;
            while (compareEntries(entries[j], pivot, order) > 0);
            if (i >= j)
                break;
            std::swap(entries[i], entries[j]);
        }
        if (j - low < high - j) {
            quickSort(entries, low, j, order);
            low = j + 1;
        } else {
            quickSort(entries, j + 1, high, order);
            high = j;
        }
    }
}

} // namespace

void sortEntries(SortOrder order) {
    int count = catalogueCount;
    if (count > CatalogueCapacity)
        count = CatalogueCapacity;
    if (count > 1)
        quickSort(catalogueEntries, 0, count - 1, order);
}
