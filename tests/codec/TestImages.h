/*
 * Makes repeatable test pictures and measures how far two pictures differ. Psnr and MaxError walk
 * the samples of the first picture and index the second with the same position, so both must have
 * the same size; neither checks it.
 */
#pragma once

#include "codec/RgbImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

// A picture with what camera images hold: smooth shading, fine texture,
// hard-edged shapes and a little noise; the same for the same seed.
inline SRgbImage TestPicture(int width, int height, unsigned seed = 1)
{
    SRgbImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    std::mt19937 noise(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double fx = static_cast<double>(x) / std::max(1, width);
            const double fy = static_cast<double>(y) / std::max(1, height);
            double r = 60 + 120 * fx + 30 * std::sin(fy * 9 + seed);
            double g = 90 + 80 * fy + 20 * std::sin(fx * 17.0) * std::cos(fy * 11.0);
            double b = 140 - 70 * fx * fy;
            // Blocks are 37 by 23 pixels, coloured where the block column and row add up to a
            // multiple of five: (0, 0), (5, 0), (4, 1) and so on.
            if ((x / 37 + y / 23) % 5 == 0) { // hard-edged blocks
                r = 230;
                g = 40;
                b = 30;
            }
            // Columns 41 to 63 of each 64 and rows 31 to 47 of each 48, and there one column in
            // three. Blue keeps its value, so colour changes as well as brightness.
            if (x % 64 > 40 && y % 48 > 30 && x % 3 == 0) { // fine stripes
                r *= 0.5;
                g *= 0.5;
            }
            // From -4 to 4, drawn once for a pixel and shared by its three samples.
            const double n = static_cast<double>(noise() % 9) - 4;
            uint8_t* p =
                &image.pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3];
            // Clamped first, because converting a double outside the range of uint8_t is
            // undefined.
            p[0] = static_cast<uint8_t>(std::clamp(r + n, 0.0, 255.0));
            p[1] = static_cast<uint8_t>(std::clamp(g + n, 0.0, 255.0));
            p[2] = static_cast<uint8_t>(std::clamp(b + n, 0.0, 255.0));
        }
    return image;
}

// Peak signal-to-noise ratio in dB over all samples; 99 for equal pictures.
inline double Psnr(const SRgbImage& a, const SRgbImage& b)
{
    double sum = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const double d = static_cast<double>(a.pixels[i]) - b.pixels[i];
        sum += d * d;
    }
    if (sum == 0)
        return 99;
    // The mean square error is sum over the sample count. An error of 1 in each sample gives 10 *
    // log10(65025), about 48.1 dB. Equal pictures have returned above, as sum would be a zero
    // divisor here.
    return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.pixels.size()) / sum);
}

// The samples are promoted to int before the subtraction, so a difference can be negative and abs
// gives its size.
inline int MaxError(const SRgbImage& a, const SRgbImage& b)
{
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
    return worst;
}
