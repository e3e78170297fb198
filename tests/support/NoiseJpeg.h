#pragma once

#include <QImage>
#include <QString>

#include <random>
#include <string>

// A picture of random noise: it does not compress, so as a JPEG at quality
// 95 it takes about width x height x 2 bytes, which lets a test size a
// download or a movie against a full folder.
inline QImage NoiseImage(int width, int height, unsigned seed)
{
    QImage picture(width, height, QImage::Format_RGB888);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(int(random() % 256), int(random() % 256), int(random() % 256)));
    return picture;
}

inline bool WriteNoiseJpeg(const std::string& path, int width, int height, unsigned seed)
{
    return NoiseImage(width, height, seed).save(QString::fromStdString(path), "JPEG", 95);
}
