// The clear of the planar image buffer before a file's first image: only the
// bytes earlier pictures may have set, and of those only what the image will
// not store over whole.
#pragma once

// Before a first image drawn into the buffer, once its geometry and
// writerState are set: the buffer is zeroed where earlier pictures may have
// set bits, but where the image's own lines will store every byte of their
// columns outright (the first image's writers store each byte whole the first
// time they reach it). Those bytes wait for finishImageOutput, which zeroes
// the ones the image's data did not reach.
void clearBeforeFirstImage();
