/* An encoder for the Windows program's check: it answers -version, and otherwise copies its
   standard input byte for byte into the file its last argument names (after "file:"). */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-version") == 0) {
            return 0;
        }
    }
    const char* name = argv[argc - 1];
    if (strncmp(name, "file:", 5) == 0) {
        name += 5;
    }
    _setmode(0, _O_BINARY);
    FILE* out = fopen(name, "wb");
    if (out == NULL) {
        fprintf(stderr, "cannot make %s\n", name);
        return 1;
    }
    char buffer[65536];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        fwrite(buffer, 1, got, out);
    }
    return fclose(out) == 0 ? 0 : 1;
}
