#include "acquire/TessaranOCX.h"

namespace tessaran {

TessaranOCX::TessaranOCX(Shell& shell, QWidget* parent)
    : QWidget(parent), shell_(shell), ProgressBar1(new QProgressBar(this)) {}

}  // namespace tessaran
