/* The yardstick of the extract rows: the least a program can do to write
 * the files extract writes. It reads a pack of names and bytes (made by the
 * benchmark from extract's own output) with one read, makes DIR, and writes
 * each file with open, write and close.
 *
 *   velmora_bench_writer PACK DIR
 *
 * PACK: for each file, a 4-byte name length, the name, an 8-byte size and
 * the bytes (little-endian). */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 3) return 64;
    int in = open(argv[1], O_RDONLY);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0) return 1;
    char* pack = malloc((size_t)st.st_size);
    if (!pack || read(in, pack, (size_t)st.st_size) != st.st_size) return 1;
    close(in);
    mkdir(argv[2], 0777);
    size_t dirLength = strlen(argv[2]);
    char path[4096];
    memcpy(path, argv[2], dirLength);
    path[dirLength] = '/';
    for (size_t at = 0; at < (size_t)st.st_size;) {
        uint32_t nameLength;
        uint64_t size;
        memcpy(&nameLength, pack + at, 4);
        memcpy(path + dirLength + 1, pack + at + 4, nameLength);
        path[dirLength + 1 + nameLength] = 0;
        memcpy(&size, pack + at + 4 + nameLength, 8);
        const char* bytes = pack + at + 12 + nameLength;
        int out = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out < 0 || write(out, bytes, size) != (ssize_t)size || close(out) != 0) return 1;
        at += 12 + nameLength + size;
    }
    return 0;
}
