// Writes the facts the end-to-end cases need of the program into one JSON file, from the
// program's own constants: the version it is built with and the delay of the tab's load watchdog.
// The build runs it (tests/e2e/CMakeLists.txt), so no case writes either value again.
//   vrel_e2e_facts <output file>

#include "core/config/build_settings.h"
#include "core/tab/tab_view.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vrel_e2e_facts <output file>\n");
        return 2;
    }
    std::ofstream output(argv[1], std::ios::trunc);
    output << "{\"version\": \"" << vrel::build_settings::VERSION << "\", \"watchdog_seconds\": "
           << vrel::TAB_LOAD_WATCHDOG_DELAY.count() << "}\n";
    output.close();
    return output ? 0 : 1;
}
