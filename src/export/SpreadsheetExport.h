#pragma once
// The spreadsheet copy of a data file: a header line of column names, then one line per
// sample record with its currents written as amperes, beside the data file under a name with
// "XCL" in it. Plain computation; the main window's command that writes it is in app/.

#include <functional>
#include <string>
#include <string_view>

namespace tessaran {

inline constexpr const char* kExportHeader = "Start Flag,Volts AC,Amps C1,Amps C2";

// The path of the copy: the data file's path with "XCL" put in after the eighth character of
// its file name (at the end of a shorter name); the folders are kept as they are, so the copy
// lies beside the data file. "C:\DATA\TESSARAN 21MAY04 10-20-30.TXT" gives
// "C:\DATA\TESSARANXCL 21MAY04 10-20-30.TXT".
std::string exportPath(std::string_view dataPath);
// "XCL" goes after this many characters of the file name.
inline constexpr std::size_t kExportNameSplit = 8;

// A current field of four characters, a number of hundredths of an ampere, as amperes with two
// decimals right-aligned in five characters: " 987" gives " 9.87", "   5" gives " 0.05".
std::string ampsText(std::string_view field);

// The line for one piece of the data line: the first 19 characters of a record (fewer for the
// last piece of a line whose length is not a multiple of 20). The start flag and volts fields
// and the commas stay as they stand; each current field becomes ampsText. A short piece gives
// only the whole fields it holds; one that holds no whole field gives an empty text.
std::string exportLine(std::string_view piece);

// The whole copy for a data line: the header line and one line per piece, each ended by CR LF.
std::string exportText(std::string_view dataLine);
// The same copy to `sink` in pieces of about 64 KiB, so that a long record's copy is never
// held whole; the sink may throw to stop it.
void writeExport(std::string_view dataLine, const std::function<void(std::string_view)>& sink);

}  // namespace tessaran
