// The later windows as the program has them: from its library tessaran-windows, loaded at
// their first use.

#include "app/LaterWindows.h"
#include "platform/ProgramData.h"

namespace tessaran {

std::unique_ptr<LaterWindows> makeLaterWindows(LaterHost host) {
    using Make = LaterWindows* (*)(LaterHost*);
    const auto make = reinterpret_cast<Make>(files::programLibraryFunction(
        QStringLiteral("tessaran-windows.so"), "tessaran_make_later_windows"));
    return std::unique_ptr<LaterWindows>(make(&host));
}

}  // namespace tessaran
