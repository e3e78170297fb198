/*
 * Converts core bytes and file names to QString and back. FromCore and ToCore share kHigh, and any
 * byte survives the way there and back.
 */
#include "framework/TextCodec.h"

#include <QFile>

namespace {

// 0x80..0x9F of Windows-1252; 0 where the code page leaves the byte unused.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

QString FromCore(const std::string& bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char c : bytes) {
        // Where char is signed, a byte such as 0xE9 is negative and would fail the range test.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte < 0xA0 && kHigh[byte - 0x80] != 0)
            text.append(QChar(kHigh[byte - 0x80]));
        else
            text.append(QChar(static_cast<char16_t>(byte)));
    }
    return text;
}

std::string ToCore(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        const char16_t code = c.unicode();
        // Codes equal to their byte. Code 0x81 passes since its slot is 0; code 0x80 does not, as
        // that byte stands for 0x20AC, and it ends as "?".
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF) || (code >= 0x80 && code < 0xA0 && kHigh[code - 0x80] == 0)) {
            bytes.push_back(static_cast<char>(code));
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i) {
            if (kHigh[i] == code) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        bytes.push_back(mapped);
    }
    return bytes;
}

QString PathText(const std::string& path)
{
    // QFile's own name encoding applies, not kHigh.
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string PathBytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}
