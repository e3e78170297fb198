// Image settings per card and channel, and per camera.
#include "protocol/CommandProcessor.h"
#include "protocol/FieldReader.h"
#include "protocol/ReplyFrame.h"
#include "protocol/FieldWriter.h"

namespace {

// Reads and writes image settings, per card and channel with commands 0x10 and 0x11, per camera
// with 0x12 and 0x13. Each method first asks for its command's version, because from version 2 on
// the request also names card and channel. Replies carry a mask that tells which values follow;
// the parsers collect these in locals and hand them over only if the frame fits exactly. When a
// unit reports that it holds no settings, GetImageSettings sends it the defaults through
// SetImageSetting once its own exchange is over.
constexpr uint32_t kChannelSelectors = 0x1FF0; // from version 2: per-camera values moved to 0x12
// Bits 0 to 12. As a decimal number this is 8191, which fits the four digits sent to a unit below
// version 2.
constexpr uint32_t kAllSelectors = 0x1FFF;
// One bit for each of the kCameraValues values.
constexpr uint32_t kCameraSelectors = 0x1F;
constexpr int kCameraValues = 5;
// The request is three bytes a camera in a 200-byte buffer.
constexpr size_t kMaxCamerasAsked = 64;

constexpr uint8_t kStatusNoSettings = 4;
constexpr uint8_t kStatusNoCard = 19;
constexpr uint8_t kStatusNoChannel = 20;
constexpr uint8_t kStatusNoCameraSettings = 2;

// Belongs directly behind the command byte, before the other fields, and only in requests from
// version 2 on.
void WriteCardChannel(CFieldWriter& writer, int card, int channel)
{
    writer.WriteBcd(4, BcdField(card));
    writer.WriteBcd(4, BcdField(channel));
}

// Leaves the value at kChannelValue as the caller had it.
void ApplyDefaults(SImageSettings& settings)
{
    for (int i = 0; i < kImageSettingCount; ++i)
        if (i != kChannelValue)
            settings.value[static_cast<size_t>(i)] = kImageSettingDefaults[static_cast<size_t>(i)];
}

} // namespace

// Settings that the mask does not name keep the value they came in with. videoMode tells whether
// the mask named the video mode, not what its value is.
bool CCommandProcessor::ParseImageSettingsReply(const uint8_t* reply, int length, int version, SImageSettings& settings,
                                                bool& videoMode)
{
    CFieldReader reader = FrameReader(reply, length);
    uint32_t mask = 0;
    // A mask with an unknown bit is refused, since the values that follow could no longer be
    // matched to their settings.
    if (!reader.Seek(2) || (version >= 2 && !reader.Skip(4)) || !reader.ReadBcd(4, mask) || (mask & ~kAllSelectors))
        return false;
    SImageSettings read = settings;
    // Only values named in the mask are in the frame. Reading one that is not named would take the
    // digits of the next.
    for (int i = 0; i < kImageSettingCount; ++i)
        if ((mask & ImageSelector(i)) && !reader.ReadBcd(4, read.value[static_cast<size_t>(i)]))
            return false;
    if (reader.Remaining() != 0)
        return false;
    settings = read;
    videoMode = (mask & ImageSelector(kVideoMode)) != 0;
    return true;
}

// Returns true for a missing card or channel too, with settings untouched, so callers must look at
// both flags before they use the settings.
bool CCommandProcessor::GetImageSettings(int card, int channel, SImageSettings& settings, bool& noSuchCard,
                                         bool& noSuchChannel)
{
    noSuchCard = noSuchChannel = false;
    const int version = GetCommandVersion(0x10);
    std::vector<uint8_t> request = {0x10};
    CFieldWriter writer(request);
    if (version >= 2) {
        WriteCardChannel(writer, card, channel);
        writer.WriteHex(4, kChannelSelectors);
    } else {
        writer.WriteBcd(4, kAllSelectors);
    }
    // The judge only leaves a mark: it runs while the exchange holds the command lock, which a
    // nested exchange cannot take, so the defaults have to wait until ExchangeFrames returns.
    bool pushDefaults = false;
    const bool ok = ExchangeFrames(request, 100, 2000, [&](const uint8_t* reply, int length) {
        // Starts from the defaults, so a setting that the unit's mask leaves out reads as its
        // default and not as the caller's old value.
        SImageSettings read = settings;
        ApplyDefaults(read);
        bool videoMode = false;
        switch (reply[1]) {
        case 0:
            if (!ParseImageSettingsReply(reply, length, version, read, videoMode))
                return FrameVerdict::retry;
            if (videoMode)
                m_videoModeFlag = true;
            break;
        // Leaves the switch with read still holding the defaults, so the caller gets the same
        // values that are sent to the unit below.
        case kStatusNoSettings:
            pushDefaults = true;
            break;
        // A clear answer, so the exchange ends as done instead of asking again.
        case kStatusNoCard:
            noSuchCard = true;
            return FrameVerdict::done;
        case kStatusNoChannel:
            noSuchChannel = true;
            return FrameVerdict::done;
        default:
            return FrameVerdict::retry;
        }
        settings = read;
        return FrameVerdict::done;
    });
    if (pushDefaults) {
        // The unit holds no settings: it is given the defaults. The 0x400
        // value has none, so it is left alone.
        for (int i = version >= 2 ? kImageQuality : kBrightness; i < kImageSettingCount; ++i)
            if (i != kChannelValue)
                SetImageSetting(card, channel, ImageSelector(i), kImageSettingDefaults[static_cast<size_t>(i)]);
        m_videoModeFlag = true;
    }
    return ok;
}

// Selectors the unit's version does not take are dropped first, and if none is left nothing is
// sent. From version 2 on, selector 1 gives 1 & 0x1FF0 = 0 and so false; such values go through
// SetCameraImageSetting.
bool CCommandProcessor::SetImageSetting(int card, int channel, uint32_t selector, int value)
{
    const int version = GetCommandVersion(0x11);
    selector &= version >= 2 ? kChannelSelectors : kAllSelectors;
    if (selector == 0)
        return false;
    std::vector<uint8_t> request = {0x11};
    CFieldWriter writer(request);
    if (version >= 2) {
        WriteCardChannel(writer, card, channel);
        writer.WriteHex(4, selector);
    } else {
        writer.WriteBcd(4, selector);
    }
    writer.WriteBcd(4, BcdField(value));
    return Exchange(request, 100, 2000, {});
}

// Position i in each list belongs to cameras[i]. The results are replaced only after the whole
// frame has been read.
bool CCommandProcessor::ParseCameraImageSettingsReply(const uint8_t* reply, int length, int version,
                                                      std::vector<uint32_t>& cameras,
                                                      std::array<std::vector<uint32_t>, 5>& values)
{
    CFieldReader reader = FrameReader(reply, length);
    int count = 0;
    if (!reader.Seek(2) || (version >= 2 && !reader.Skip(4)) || !reader.ReadBcd(2, count))
        return false;
    // Each list is sized for every camera at its first value, not grown a
    // camera at a time.
    std::vector<uint32_t> answered;
    answered.reserve(static_cast<size_t>(count));
    std::array<std::vector<uint32_t>, 5> read;
    for (int i = 0; i < count; ++i) {
        uint32_t camera = 0, mask = 0;
        if (!reader.ReadBcd(2, camera) || !reader.ReadBcd(4, mask) || (mask & ~kCameraSelectors))
            return false;
        answered.push_back(camera);
        for (int bit = 0; bit < kCameraValues; ++bit) {
            if (!(mask & (1u << bit)))
                continue;
            std::vector<uint32_t>& list = read[static_cast<size_t>(bit)];
            list.reserve(static_cast<size_t>(count));
            // Fills the places of cameras that lacked this value with 0. If only the third of four
            // cameras has it, the list becomes 0, 0, value: shorter than the camera list, so check
            // its size before indexing.
            list.resize(static_cast<size_t>(i) + 1, 0);
            if (!reader.ReadBcd(4, list[static_cast<size_t>(i)]))
                return false;
        }
    }
    if (reader.Remaining() != 0)
        return false;
    cameras = std::move(answered);
    values = std::move(read);
    return true;
}

// cameras goes in as the cameras to ask for and comes back as those that answered. On failure this
// list and the five value lists stay as they were.
bool CCommandProcessor::GetCameraImageSettings(int card, int channel, std::vector<uint32_t>& cameras,
                                               std::vector<uint32_t>& brightness, std::vector<uint32_t>& contrast,
                                               std::vector<uint32_t>& saturation, std::vector<uint32_t>& hue,
                                               std::vector<uint32_t>& fifth)
{
    if (cameras.size() > kMaxCamerasAsked)
        return false;
    const int version = GetCommandVersion(0x12);
    std::vector<uint8_t> request = {0x12};
    CFieldWriter writer(request);
    if (version >= 2)
        WriteCardChannel(writer, card, channel);
    writer.WriteBcd(2, cameras.size());
    for (uint32_t camera : cameras) {
        writer.WriteBcd(2, camera);
        // 15 asks for the first four values, 31 for all five. From version 2 on, fifth is
        // therefore filled only if the unit sends that value unasked.
        if (version >= 2)
            writer.WriteHex(4, 15);
        else
            writer.WriteBcd(4, 31);
    }
    std::vector<uint32_t> answered;
    std::array<std::vector<uint32_t>, 5> values;
    const bool ok = ExchangeFrames(request, 200, 2000, [&](const uint8_t* reply, int length) {
        // The unit has no such settings: stop ends the exchange without another attempt, and the
        // method returns false with the flag cleared.
        if (length == 2 && reply[1] == kStatusNoCameraSettings) {
            m_cameraSettingsFlag = false;
            return FrameVerdict::stop;
        }
        if (reply[1] != 0 || !ParseCameraImageSettingsReply(reply, length, version, answered, values))
            return FrameVerdict::retry;
        return FrameVerdict::done;
    });
    if (!ok)
        return false;
    m_cameraSettingsFlag = true;
    cameras = std::move(answered);
    brightness = std::move(values[0]);
    contrast = std::move(values[1]);
    saturation = std::move(values[2]);
    hue = std::move(values[3]);
    fifth = std::move(values[4]);
    return true;
}

// Bits above the five camera selectors are dropped; if none is left, false comes back and nothing
// is sent.
bool CCommandProcessor::SetCameraImageSetting(int card, int channel, int camera, uint32_t selector, int value)
{
    selector &= kCameraSelectors;
    if (selector == 0)
        return false;
    const int version = GetCommandVersion(0x13);
    std::vector<uint8_t> request = {0x13};
    CFieldWriter writer(request);
    if (version >= 2)
        WriteCardChannel(writer, card, channel);
    // The request has room for a list of cameras; this one always holds a single entry.
    writer.WriteBcd(2, 1);
    writer.WriteBcd(2, BcdField(camera));
    writer.WriteBcd(4, selector);
    writer.WriteBcd(4, BcdField(value));
    return Exchange(request, 100, 2000, {});
}
