// Makes a journal folder and writes, rewrites and deletes one journal in it, so that a tracer
// can check the order of the file calls: journal_write_trace_test.py.

#include "core/audio/journal_file.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    std::string const directory = argv[1];
    auto created = vrel::audio::create_journal_directory(directory);
    if (!created) {
        std::fprintf(stderr, "%s\n", created.error().text.c_str());
        return 1;
    }
    vrel::audio::JournalRecord record;
    record.owner = {1, 2, 3};
    record.originals = {{R"(["s","1"])", false}};
    auto path = vrel::audio::join_path(directory, "active-1-2.json");
    for (auto const& step : {record, vrel::audio::JournalRecord{}}) {
        auto written = vrel::audio::write_journal(path, step);
        if (!written) {
            std::fprintf(stderr, "%s\n", written.error().text.c_str());
            return 1;
        }
    }
    return 0;
}
