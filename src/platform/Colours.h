#pragma once
// The fixed colours of the program's screens and of its own light palette, which were designed
// together: one definition each, so that what is meant to match does (the graph background and
// the button face, a label and the trace it names).

#include <QColor>

namespace tessaran::colour {

inline constexpr QColor kBlack(0, 0, 0);
inline constexpr QColor kWhite(255, 255, 255);
inline constexpr QColor kButtonFace(240, 240, 240);
inline constexpr QColor kMid(160, 160, 160);     // the palette's mid and dark shades
inline constexpr QColor kShadow(105, 105, 105);  // the palette's shadow

inline constexpr QColor kRed(255, 0, 0);
inline constexpr QColor kGreen(0, 255, 0);
inline constexpr QColor kBlue(0, 0, 255);
inline constexpr QColor kYellow(255, 255, 0);
inline constexpr QColor kCyan(0, 255, 255);
inline constexpr QColor kMagenta(255, 0, 255);
inline constexpr QColor kNavy(0, 0, 128);

}  // namespace tessaran::colour
