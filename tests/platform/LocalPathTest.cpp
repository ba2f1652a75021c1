// Paths as the shell gives them: any bytes come back as they went in, and a terminal line
// shows them without a control character.

#include <gtest/gtest.h>

#include <QFile>

#include "platform/LocalPath.h"

namespace tessaran {
namespace {

TEST(LocalPath, EveryNameKeepsItsBytesAndUtf8ReadsAsQtReadsIt) {
    const struct {
        const char* name;
        QByteArray bytes;
        const char* shown;
    } cases[] = {
        {"ASCII", "Tessaran 07Jun04 09-05-03.txt", "Tessaran 07Jun04 09-05-03.txt"},
        {"UTF-8 of two, three and four bytes", "Zoë 日本 😀.txt", "Zoë 日本 😀.txt"},
        {"a Latin-1 byte", "caf\xe9.txt", "caf?.txt"},
        {"a lone continuation byte", "a\x80z", "a?z"},
        {"an overlong slash", "a\xc0\xafz", "a??z"},
        {"an encoded surrogate", "a\xed\xa0\x80z", "a???z"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "????"},
        {"a sequence cut short at the end", "ab\xe6\x97", "ab??"},
        {"control characters, C0 and C1",
         "a\nb\x7f"
         "c\xc2\x85"
         "d",
         "a?b?c?d"},
        {"a backslash", "a\\b", "a\\b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = decodeLocalPath(c.bytes);
        EXPECT_EQ(encodeLocalPath(path), c.bytes);
        EXPECT_EQ(shownText(path), c.shown);
        // What Qt decodes it decodes alike, so a UTF-8 name means the same everywhere.
        if (QFile::encodeName(QFile::decodeName(c.bytes)) == c.bytes) {
            EXPECT_EQ(path, QFile::decodeName(c.bytes));
        }
    }
}

}  // namespace
}  // namespace tessaran
