// A process that only decodes a GIF file with giflib (DGifSlurp) and ends:
// what a whole run of the viewer is measured against.
#include <gif_lib.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: giflib-decode FILE\n");
        return 2;
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(argv[1], &error);
    if (gif == nullptr) {
        std::fprintf(stderr, "giflib-decode: %s\n", GifErrorString(error));
        return 1;
    }
    const bool ok = DGifSlurp(gif) == GIF_OK;
    if (!ok)
        std::fprintf(stderr, "giflib-decode: %s\n", GifErrorString(gif->Error));
    DGifCloseFile(gif, &error);
    return ok ? 0 : 1;
}
