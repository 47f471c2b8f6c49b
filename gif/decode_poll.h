// The poll of a decode in progress: the screen that starts a decode hands the
// decoder this function, which is called where a 64-byte window of image data
// would be refilled (see PollSpanBytes), so that the screen stays usable while
// the picture is decoded (the selection screen's list stays live while the
// first selected picture is decoded ahead, and the shift keys scroll a picture
// being shown). It must leave the input reader, the decoder's tables and the
// writer alone.
#pragma once

using DecodePoll = void (*)();
