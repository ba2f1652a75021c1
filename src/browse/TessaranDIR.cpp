#include "browse/TessaranDIR.h"

namespace tessaran {

TessaranDIR::TessaranDIR(Shell& shell, QWidget* parent) : QWidget(parent), shell_(shell) {}

void TessaranDIR::setDrive(const std::string&) {}
void TessaranDIR::setFolder(const std::string&) {}
std::string TessaranDIR::historyBoxText() const {
    return historyText_;
}
void TessaranDIR::setHistoryBoxText(const std::string& text) {
    historyText_ = text;
}
void TessaranDIR::addHistoryItem(const std::string&) {}
bool TessaranDIR::historyListEmpty() const {
    return true;
}
void TessaranDIR::enter() {}
void TessaranDIR::quit() {}

}  // namespace tessaran
