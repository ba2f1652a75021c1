#pragma once
// The download screen over the real serial control, in a working folder of its own and shown,
// as the download tests drive it against the simulated logger on a pseudo-terminal.

#include <chrono>
#include <memory>
#include <utility>

#include "acquire/TessaranOCX.h"
#include "platform/SerialControl.h"
#include "support/FakeShell.h"
#include "support/WorkFolder.h"

namespace tessaran::testing {

struct SerialDownloadScreen {
    SerialDownloadScreen() {
        auto control = std::make_unique<QtSerialControl>();
        // A silent logger then costs 1 s, and a block may take 0.4 s on a busy machine.
        control->setTimeOutUnit(std::chrono::milliseconds(200));
        serial = control.get();
        screen.setSerialControl(std::move(control));
        screen.show();
    }

    WorkFolder work;
    FakeShell shell;
    TessaranOCX screen{shell};
    QtSerialControl* serial = nullptr;  // owned by the screen
};

}  // namespace tessaran::testing
