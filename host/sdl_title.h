// The window's title: the host file under the list's cursor while the list
// is shown, the host path of the picture on the screen otherwise. The program
// draws only the emulated screen; the title is read from it and from what the
// emulated PC tells its host (a directory searched, a file opened, a palette
// loaded).
#pragma once

#include <string>

// The hooks' side: remember what the program did.
void noteDirectorySearched(const char* hostDirectory);
void noteFileOpened(const char* dosPath);
void notePaletteLoaded();

// The title the window should carry now ("Vistrel - holiday photo 2024.gif").
// Cheap when nothing changed: one comparison of the list's status row.
const std::string& currentWindowTitle();

// The list's entry under the cursor as the status row (row 24) shows it,
// "HOLIDA~1.GIF", or empty when the screen is not the list. The list is known
// by its row 0 (" Files." after the count).
std::string listedNameUnderCursor();

// The title as the window shows it: valid UTF-8 of printable characters. A
// host name need not be UTF-8: a byte that is not part of a valid sequence
// is read as Latin-1 (as the VGA font's upper half would not, but a file
// manager does), a control character or a C1 byte becomes U+FFFD.
std::string displayableTitle(const std::string& bytes);
// The same title for the legacy WM_NAME property: Latin-1, '?' for every
// character it lacks. utf8 is displayableTitle's result.
std::string latin1Title(const std::string& utf8);
