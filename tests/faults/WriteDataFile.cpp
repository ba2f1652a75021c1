// The last step of a download on its own, for a test that kills it part way: writes the data
// file NAME from the converted text a download keeps (here read from the working files of the
// folder it runs in). It stops itself just before the write and just after it, so that a
// tracer knows the stretch.

#include <csignal>
#include <cstdlib>

#include "acquire/Conversion.h"
#include "platform/Files.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    // The drive map and the converted text are read now, not inside the stretch.
    tessaran::files::nativePath(argv[1]);
    tessaran::acquire::ConvertedImage converted;
    try {
        converted.store1 = tessaran::files::readAll(tessaran::acquire::kStore1File);
        converted.store2 = tessaran::files::readAll(tessaran::acquire::kStore2File);
    } catch (const tessaran::RunTimeError&) {
        return 1;
    }
    std::raise(SIGSTOP);
    try {
        tessaran::acquire::writeDataFile(argv[1], std::atoi(argv[2]), std::atoll(argv[3]),
                                         converted, {});
    } catch (const tessaran::RunTimeError&) {
        return 1;
    }
    std::raise(SIGSTOP);
    return 0;
}
