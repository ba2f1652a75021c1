#pragma once
// The memory image conversion: the logger's raw memory, as received into store.txt, becomes
// the data line of a data file, oldest sample first, with three working files beside it.

#include <functional>
#include <string>
#include <string_view>

#include "acquire/WorkingFile.h"

namespace tessaran::acquire {

// The working files of a download, in the working folder.
inline constexpr const char* kStoreFile = "store.txt";
inline constexpr const char* kStore1File = "store1.txt";
inline constexpr const char* kStore2File = "store2.txt";
inline constexpr const char* kOrigDataFile = "TessaranOrigData.txt";

// Where a step's progress goes: the maximum first, then values up to it.
struct Progress {
    std::function<void(long long)> setMaximum = [](long long) {};
    std::function<void(long long)> setValue = [](long long) {};
};

// Receives the text of one working file piece by piece, in order.
using Sink = std::function<void(std::string_view)>;

struct ConversionSinks {
    Sink store1;    // fields of the words before the split point
    Sink store2;    // fields of the words from the split point on
    Sink origData;  // every word's bytes in decimal, high byte first
};

// Converts the image (data bytes, then CR LF) word by word. Words are little-endian pairs
// taken in 260-byte pieces while a piece starts at most 256 bytes before the image's end, so
// the last few bytes of a complete transfer are never converted. After each word a count of
// bytes grows by 2; when it equals `splitPoint` both outputs end their line and the fields go
// on into store2. Reports each piece's 1-based start.
void convertImage(std::string_view image, long long splitPoint, const ConversionSinks& sinks,
                  const std::function<void(long long)>& pieceDone = {});

// The text the conversion wrote to store1.txt and store2.txt, line ends included.
struct ConvertedImage {
    std::string store1;
    std::string store2;
};

// The same into the working files: writes store1.txt, store2.txt and TessaranOrigData.txt
// afresh from the image a download received, and gives back what the first two hold. Throws
// FileError, naming the file that failed.
ConvertedImage convertToWorkingFiles(std::string_view image, long long splitPoint,
                                     const Progress& progress);

// Writes the data file `name` in the working folder, atomically: the rate line, the price
// line and the data line, the lines of store2.txt followed by those of store1.txt, without
// their ends. The text comes from the conversion itself, never read back from the working
// files, which another download in the same folder may have rewritten. Throws FileError; on
// failure no data file of that name is left half written.
void writeDataFile(std::string_view name, int chipCount, long long price,
                   const ConvertedImage& converted, const Progress& progress);

}  // namespace tessaran::acquire
