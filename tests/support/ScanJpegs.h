#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cstdint>
#include <string>

// JPEG pictures for the tests of the scan bound, made in the test.

// A progressive JPEG of width x height (multiples of 8), three components
// at full resolution, flat grey, written marker by marker: a first scan of
// the DC values, then scans - 1 scans of one AC coefficient of one component
// each that hold nothing but end-of-band runs. Valid, they follow the order
// successive approximation allows (each coefficient of each component first
// at bit 13, then refined a bit at a time), and libjpeg decodes them without
// a warning, each a pass over every block of its component; repeated, every
// scan codes coefficient 1 of the first component anew, which libjpeg warns
// is a bogus progression. restart: a restart marker after every that many
// MCUs of each scan when not 0.
inline std::string EobScanJpeg(int width, int height, int scans, bool valid = true, int restart = 0)
{
    std::string out;
    const auto byte = [&out](int b) { out += static_cast<char>(b & 0xFF); };
    const auto word = [&byte](int w) {
        byte(w >> 8);
        byte(w);
    };
    byte(0xFF), byte(0xD8);
    // One quantisation table of ones.
    byte(0xFF), byte(0xDB), word(67), byte(0);
    for (int i = 0; i < 64; ++i)
        byte(1);
    byte(0xFF), byte(0xC2), word(17), byte(8), word(height), word(width), byte(3);
    for (int c = 1; c <= 3; ++c)
        byte(c), byte(0x11), byte(0);
    // DC: the one difference 0, code "0". AC: the end-of-band runs EOB0 to
    // EOB14 (symbols 0x00 to 0xE0), four bits each, symbol r coded r.
    byte(0xFF), byte(0xC4), word(20), byte(0x00), byte(1);
    for (int i = 1; i < 16; ++i)
        byte(0);
    byte(0);
    byte(0xFF), byte(0xC4), word(34), byte(0x10), byte(0), byte(0), byte(0), byte(15);
    for (int i = 4; i < 16; ++i)
        byte(0);
    for (int r = 0; r < 15; ++r)
        byte(r << 4);
    if (restart > 0)
        byte(0xFF), byte(0xDD), word(4), word(restart);

    // Entropy-coded bits, a marker byte followed by a stuffed zero.
    uint32_t bits = 0;
    int count = 0;
    const auto put = [&](uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i) {
            bits = bits << 1 | ((value >> i) & 1);
            if (++count == 8) {
                byte(static_cast<int>(bits));
                if ((bits & 0xFF) == 0xFF)
                    byte(0);
                bits = 0;
                count = 0;
            }
        }
    };
    const auto flush = [&] {
        if (count > 0)
            put(0xFF, 8 - count);
    };
    const long blocks = long(width / 8) * long(height / 8);
    // Each scan's MCUs in restart intervals: code(n) codes n MCUs, the data
    // is padded at the end of each interval and a restart marker follows
    // all but the last.
    const auto intervals = [&](const auto& code) {
        const long each = restart > 0 ? restart : blocks;
        for (long done = 0, marker = 0; done < blocks; done += each, ++marker) {
            if (done > 0)
                byte(0xFF), byte(0xD0 + int(marker - 1) % 8);
            code(std::min(each, blocks - done));
            flush();
        }
    };
    byte(0xFF), byte(0xDA), word(12), byte(3);
    for (int c = 1; c <= 3; ++c)
        byte(c), byte(0x00);
    byte(0), byte(0), byte(0);
    intervals([&](long mcus) {
        for (long b = 0; b < 3 * mcus; ++b)
            put(0, 1);
    });
    for (int scan = 1; scan < scans; ++scan) {
        const int index = scan - 1;
        const int component = valid ? index % 3 : 0;
        const int step = valid ? index / 3 : 0;
        const int coefficient = 1 + (step / 14) % 63;
        const int pass = step % 14;
        const int ah = pass == 0 ? 0 : 14 - pass;
        const int al = 13 - pass;
        byte(0xFF), byte(0xDA), word(8), byte(1), byte(component + 1), byte(0x00);
        byte(coefficient), byte(coefficient), byte(ah << 4 | al);
        intervals([&](long mcus) {
            for (long left = mcus; left > 0;) {
                int r = 14;
                while (r > 0 && (1L << r) > left)
                    --r;
                const long run = std::min<long>(left, (1L << (r + 1)) - 1);
                put(static_cast<uint32_t>(r), 4);
                put(static_cast<uint32_t>(run - (1L << r)), r);
                left -= run;
            }
        });
    }
    byte(0xFF), byte(0xD9);
    return out;
}

// An honest JPEG of width x height of a smooth picture, as Qt's writer
// (libjpeg) writes it: baseline, or progressive in libjpeg's usual ten scans.
inline std::string HonestJpeg(int width, int height, bool progressive, int quality = 75)
{
    QImage picture(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<uchar>(x * 255 / width);
            row[x * 3 + 1] = static_cast<uchar>(y * 255 / height);
            row[x * 3 + 2] = static_cast<uchar>((x + y) % 256);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes.toStdString();
}
