/*
 * Turns a downloaded memory image into numeric text and then into a data file.
 * convertToWorkingFiles gives convertImage sinks that write the working files and also keep the
 * text of the first two in memory. writeDataFile joins that kept text into one line, so the
 * conversion has to run first.
 */
#include "acquire/Conversion.h"

#include "acquire/WorkingFile.h"

#include "datafile/DataFile.h"
#include "platform/Files.h"

namespace tessaran::acquire {

namespace {
constexpr long long kPiece = 260;
constexpr long long kWordsPerPiece = 130;
}  // namespace

void convertImage(std::string_view image, long long splitPoint, const ConversionSinks& sinks,
                  const std::function<void(long long)>& pieceDone) {
    const auto length = static_cast<long long>(image.size());
    const Sink* current = &sinks.store1;
    std::string fields;
    std::string orig;
    long long counter = 0;
    auto flush = [&] {
        (*current)(fields);
        sinks.origData(orig);
        fields.clear();
        orig.clear();
    };
    // With 520 bytes the bound is 264 and pieces start at 1 and 261; with 516 it is 260 and the
    // second piece is left out.
    for (long long i = 1; i <= length - 256; i += kPiece) {
        for (long long w = 0; w < kWordsPerPiece; ++w) {
            const long long k = i + 2 * w;  // 1-based position of the low byte
            if (k + 1 > length) {
                break;  // only an image cut short ends inside a piece; never read past it
            }
            // A plain char may be signed, which would make bytes from 128 up negative. Low 52 and
            // high 18 give 256 * 18 + 52 = 4660.
            const int low = static_cast<unsigned char>(image[static_cast<std::size_t>(k - 1)]);
            const int high = static_cast<unsigned char>(image[static_cast<std::size_t>(k)]);
            fields += datafile::field(256LL * high + low);
            orig += std::to_string(high);
            orig += ' ';
            orig += std::to_string(low);
            orig += ',';
            counter += 2;
            // The count is even and at least 2 here, so an odd or zero split point never matches
            // and everything stays in store1. With 4, bytes 1 to 4 go to store1 and byte 5 opens
            // store2. The flush must precede the switch, or buffered fields would land in store2.
            if (counter == splitPoint) {
                fields += "\r\n";
                orig += "\r\n";
                flush();
                current = &sinks.store2;
            }
        }
        flush();
        if (pieceDone) {
            pieceDone(i);
        }
    }
    (*current)("\r\n");
    sinks.origData("\r\n");
}

ConvertedImage convertToWorkingFiles(std::string_view image, long long splitPoint,
                                     const Progress& progress) {
    progress.setMaximum(static_cast<long long>(image.size()));
    WorkingFile store1(kStore1File);
    WorkingFile store2(kStore2File);
    WorkingFile orig(kOrigDataFile);
    ConvertedImage converted;
    ConversionSinks sinks{
        [&](std::string_view text) {
            store1.write(text);
            converted.store1 += text;
        },
        [&](std::string_view text) {
            store2.write(text);
            converted.store2 += text;
        },
        [&](std::string_view text) { orig.write(text); },
    };
    convertImage(image, splitPoint, sinks, progress.setValue);
    store1.close();
    store2.close();
    orig.close();
    return converted;
}

namespace {
// Appends the lines of a working file's text, without their ends, to the data line.
void copyLines(std::string_view text, std::string& dataLine, const Progress& progress) {
    progress.setValue(0);
    if (text.empty()) {
        return;
    }
    // Line ends count here but not in copied, so the last value stays below this maximum.
    progress.setMaximum(static_cast<long long>(text.size()));
    long long copied = 0;
    for (const std::string& line : files::splitLines(text)) {
        dataLine += line;
        copied += static_cast<long long>(line.size());
        progress.setValue(copied);
    }
}
}  // namespace

void writeDataFile(std::string_view name, int chipCount, long long price,
                   const ConvertedImage& converted, const Progress& progress) {
    std::string dataLine;
    dataLine.reserve(converted.store1.size() + converted.store2.size());
    // When the split point was never reached, store2 is empty and the line is store1 alone.
    copyLines(converted.store2, dataLine, progress);
    copyLines(converted.store1, dataLine, progress);
    try {
        datafile::write(name, chipCount, price, dataLine);
    } catch (const RunTimeError& error) {
        // Adds the file name, by which Download::convertAndWrite tells a data file failure from a
        // working file's.
        throw FileError(error, std::string(name));
    }
}

}  // namespace tessaran::acquire
