// Holds a file lock as apt and dpkg take theirs (an fcntl write lock, which
// flock(1) does not conflict with), for a test that plays another package
// manager at work: hold_lock SECONDS FILE... writes "held" once every lock is
// taken, then lets them go when the time has passed.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: hold_lock SECONDS FILE...\n");
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        int file = open(argv[i], O_RDWR | O_CREAT | O_CLOEXEC, 0640);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (file < 0 || fcntl(file, F_SETLKW, &lock) != 0) {
            std::perror(argv[i]);
            return 1;
        }
    }
    std::puts("held");
    std::fflush(stdout);
    sleep(static_cast<unsigned>(std::atoi(argv[1])));
    return 0;
}
