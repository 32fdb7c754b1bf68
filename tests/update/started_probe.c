/* What an update installs in the end-to-end cases: a real program of this machine, as an update
 * must be. Started in the program's place, it writes down the file it runs from and the arguments
 * it was given, one per line, to a file named by its process id in the folder that
 * VREL_E2E_UPDATE_STARTS names (the program passes its environment on), and ends. */

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* folder = getenv("VREL_E2E_UPDATE_STARTS");
    if (!folder)
        return 2;
    char program[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
    if (length < 0)
        return 1;
    program[length] = '\0';
    char partial[PATH_MAX];
    char report[PATH_MAX];
    snprintf(partial, sizeof partial, "%s/.%d.partial", folder, (int)getpid());
    snprintf(report, sizeof report, "%s/%d", folder, (int)getpid());
    FILE* out = fopen(partial, "w");
    if (!out)
        return 1;
    fprintf(out, "%s\n", program);
    for (int i = 1; i < argc; ++i)
        fprintf(out, "%s\n", argv[i]);
    if (fclose(out) != 0 || rename(partial, report) != 0)
        return 1;
    return 0;
}
