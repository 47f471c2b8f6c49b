// The poll of a decode in progress: called at every refill of the code
// buffer, so that the screen that started the decode stays usable meanwhile.
// The selection screen defines it (its list stays live while the first
// selected picture is decoded ahead, and the shift keys scroll otherwise); it
// must leave the input reader, the decoder's tables and the writer alone.
#pragma once

void pollDuringDecode();
