// The F9 line: a GIF file's header summarised on row 24.
#pragma once

// Summarises the header of the file under the cursor.
void showPictureInfo();
