#include "display/InputSamples.h"

namespace tessaran {

void InputSamples(Shell&, DisplayControls&) {}

}  // namespace tessaran
