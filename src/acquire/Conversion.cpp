#include "acquire/Conversion.h"

#include "datafile/DataFile.h"
#include "platform/Files.h"

namespace tessaran::acquire {

namespace {
constexpr long long kChunk = 260;
constexpr long long kWordsPerChunk = 130;
}  // namespace

void convertImage(std::string_view image, long long splitPoint, const ConversionSinks& sinks,
                  const std::function<void(long long)>& chunkDone) {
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
    for (long long i = 1; i <= length - 256; i += kChunk) {
        for (long long w = 0; w < kWordsPerChunk; ++w) {
            const long long k = i + 2 * w;  // 1-based position of the low byte
            if (k + 1 > length) {
                break;  // only an image cut short ends inside a chunk; never read past it
            }
            const int low = static_cast<unsigned char>(image[static_cast<std::size_t>(k - 1)]);
            const int high = static_cast<unsigned char>(image[static_cast<std::size_t>(k)]);
            fields += datafile::field(256LL * high + low);
            orig += std::to_string(high);
            orig += ' ';
            orig += std::to_string(low);
            orig += ',';
            counter += 2;
            if (counter == splitPoint) {
                fields += "\r\n";
                orig += "\r\n";
                flush();
                current = &sinks.store2;
            }
        }
        flush();
        if (chunkDone) {
            chunkDone(i);
        }
    }
    (*current)("\r\n");
    sinks.origData("\r\n");
}

namespace {
// Runs one operation on `file`, naming the file in any run-time error it throws.
template <class Operation>
auto onFile(const char* file, Operation&& operation) {
    try {
        return operation();
    } catch (const FileError&) {
        throw;
    } catch (const RunTimeError& error) {
        throw FileError(error, file);
    }
}

// A working file written directly, naming itself in its errors.
class WorkingFile {
  public:
    explicit WorkingFile(const char* name)
        : name_(name), writer_(onFile(name, [name] { return files::Writer(name); })) {}
    void write(std::string_view text) {
        onFile(name_, [&] { writer_.write(text); });
    }
    void close() {
        onFile(name_, [&] { writer_.close(); });
    }

  private:
    const char* name_;
    files::Writer writer_;
};
}  // namespace

void convertStoreFile(long long splitPoint, const Progress& progress) {
    std::string image = onFile(kStoreFile, [] { return files::readAll(kStoreFile); });
    progress.setMaximum(static_cast<long long>(image.size()));
    WorkingFile store1(kStore1File);
    WorkingFile store2(kStore2File);
    WorkingFile orig(kOrigDataFile);
    ConversionSinks sinks{
        [&](std::string_view text) { store1.write(text); },
        [&](std::string_view text) { store2.write(text); },
        [&](std::string_view text) { orig.write(text); },
    };
    convertImage(image, splitPoint, sinks, progress.setValue);
    store1.close();
    store2.close();
    orig.close();
}

namespace {
// Appends the text of a working file's lines, without their ends, to the data line.
void copyLines(const char* file, std::string& dataLine, const Progress& progress) {
    progress.setValue(0);
    const std::int64_t size = files::length(file);
    if (size == 0) {
        return;
    }
    progress.setMaximum(size);
    files::LineReader reader(file);
    long long copied = 0;
    while (!reader.atEnd()) {
        const std::string line = reader.readLine();
        dataLine += line;
        copied += static_cast<long long>(line.size());
        progress.setValue(copied);
    }
}
}  // namespace

void writeDataFile(std::string_view name, int chipCount, long long price,
                   const Progress& progress) {
    std::string dataLine;
    for (const char* file : {kStore2File, kStore1File}) {
        onFile(file, [&] { copyLines(file, dataLine, progress); });
    }
    try {
        datafile::write(name, chipCount, price, dataLine);
    } catch (const RunTimeError& error) {
        throw FileError(error, std::string(name));
    }
}

}  // namespace tessaran::acquire
