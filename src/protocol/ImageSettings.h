#pragma once

#include <array>
#include <cstdint>

// The image settings of one card and channel, in selector order: value i
// travels under the selector bit 1 << i.
enum EImageSetting {
    kBrightness,
    kContrast,
    kSaturation,
    kHue,
    kImageQuality,
    kTransmitSize,
    kCameraCount,
    kHardwareFieldDrop,
    kSoftwareFieldDrop,
    kVideoMode,
    kChannelValue, // selector 0x400: has no default
    kCaptureTiming,
    kCaptureRate,
    kImageSettingCount
};

constexpr uint32_t ImageSelector(int setting)
{
    return 1u << setting;
}

struct SImageSettings {
    std::array<int, kImageSettingCount> value{};
};

// The values a unit without settings of its own is given; the 0x400 value
// has none, so it keeps what it held.
constexpr std::array<int, kImageSettingCount> kImageSettingDefaults = {128, 128, 128, 128, 45, 0, 4, 11, 0, 0, 0, 0, 1};
