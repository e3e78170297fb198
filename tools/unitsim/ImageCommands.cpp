// Image settings per channel and per camera, camera names and captions.
#include "CommandHandlers.h"
#include "SimReplies.h"
#include "UnitDescription.h"

namespace {

// Only the 0x10 reply passes the card and channel codes on; the other handlers that look up a
// channel answer with a plain failure instead.
constexpr uint8_t kNoSettings = 4;
constexpr uint8_t kNoCard = 19;
constexpr uint8_t kNoChannel = 20;

// Card and channel of a request: named from version 2, else card 1,
// channel 1. Status 0 when both exist.
uint8_t FindChannel(CFieldReader& reader, unsigned version, SUnitConfig& config, unsigned& card, unsigned& channel,
                    SSimChannel*& found)
{
    // Below version 2 nothing is read here, so the reader stays at the first field after the
    // command code. From version 2 it ends up behind card and channel.
    card = channel = 1;
    if (version >= 2 && (!reader.ReadBcd(4, card) || !reader.ReadBcd(4, channel)))
        return kStatusFailed;
    // Cards and channels are numbered from 1 in requests and stored from 0. The card must be
    // checked before its channel list is reached.
    if (card < 1 || card > config.cards.size())
        return kNoCard;
    std::vector<SSimChannel>& channels = config.cards[card - 1].channels;
    if (channel < 1 || channel > channels.size())
        return kNoChannel;
    // Points into the unit's own description, so what a handler writes through it is seen by later
    // requests. It is set only when the status is kStatusLast; callers must test that before using
    // it.
    found = &channels[channel - 1];
    return kStatusLast;
}

// Replies with a mask and then one value for each bit set in it, lowest bit first. A channel that
// holds no settings gets its own status and no fields.
std::vector<Bytes> ImageSettings(const Bytes& request, SCommandContext& context)
{
    const unsigned version = CommandVersion(context.unit, 0x10);
    CFieldReader reader(request);
    reader.Seek(1);
    unsigned card = 0, channel = 0;
    SSimChannel* settings = nullptr;
    const uint8_t status = FindChannel(reader, version, context.unit.config, card, channel, settings);
    if (status != kStatusLast)
        return {StatusReply(0x10, status)};
    if (!settings->holdsSettings)
        return {StatusReply(0x10, kNoSettings)};
    // From version 2 the lowest four settings are left out: bits 4 to 12 remain, nine values
    // instead of thirteen. The mask goes out as decimal digits, so 0x1FF0 is written as 8176.
    const unsigned mask = version >= 2 ? 0x1FF0 : 0x1FFF;
    Bytes reply = StatusReply(0x10, kStatusLast);
    CFieldWriter writer(reply);
    if (version >= 2) {
        writer.WriteBcd(4, card);
        writer.WriteBcd(4, channel);
    }
    writer.WriteBcd(4, mask);
    for (size_t i = 0; i < settings->settings.size(); ++i)
        if (mask & (1u << i))
            writer.WriteBcd(4, settings->settings[i]);
    return {reply};
}

std::vector<Bytes> SetImageSetting(const Bytes& request, SCommandContext& context)
{
    const unsigned version = CommandVersion(context.unit, 0x11);
    CFieldReader reader(request);
    reader.Seek(1);
    unsigned card = 0, channel = 0, selector = 0, value = 0;
    SSimChannel* settings = nullptr;
    // The selector is hex from version 2 and BCD before it: bits 4 and 5 are 0030 in the one and
    // 0048 in the other. The whole request is read before a setting is changed, so a short one
    // changes nothing.
    if (FindChannel(reader, version, context.unit.config, card, channel, settings) != kStatusLast ||
        !(version >= 2 ? reader.ReadHex(4, selector) : reader.ReadBcd(4, selector)) || !reader.ReadBcd(4, value))
        return {Failed(request)};
    // The one value goes to every setting whose bit is set; bits beyond the stored settings have
    // no effect.
    for (size_t i = 0; i < settings->settings.size(); ++i)
        if (selector & (1u << i))
            settings->settings[i] = value;
    // From here on 0x10 answers for this channel with values, even if it held none before.
    settings->holdsSettings = true;
    return {StatusReply(0x11, kStatusLast)};
}

// Reads a list of cameras, each with a mask of wanted settings, and answers with the same masks
// followed by the values. A unit described without camera settings answers status 2 before it
// looks at the request.
std::vector<Bytes> CameraSettings(const Bytes& request, SCommandContext& context)
{
    if (!context.unit.config.cameraSettings)
        return {StatusReply(0x12, 2)};
    const unsigned version = CommandVersion(context.unit, 0x12);
    CFieldReader reader(request);
    reader.Seek(1);
    unsigned card = 0, channel = 0, count = 0;
    SSimChannel* found = nullptr;
    if (FindChannel(reader, version, context.unit.config, card, channel, found) != kStatusLast ||
        !reader.ReadBcd(2, count))
        return {Failed(request)};
    Bytes reply = StatusReply(0x12, kStatusLast);
    CFieldWriter writer(reply);
    if (version >= 2) {
        writer.WriteBcd(4, card);
        writer.WriteBcd(4, channel);
    }
    // Collected first because the number of cameras answered goes out ahead of their records, and
    // it can be lower than the number asked. A camera the channel does not have is left out; one
    // named twice is answered twice.
    std::vector<std::pair<unsigned, unsigned>> asked;
    for (unsigned i = 0; i < count; ++i) {
        unsigned camera = 0, mask = 0;
        if (!reader.ReadBcd(2, camera) || !(version >= 2 ? reader.ReadHex(4, mask) : reader.ReadBcd(4, mask)))
            return {Failed(request)};
        // Cut to the five settings a camera has, so that the mask sent back matches the values
        // behind it. A mask of 0x3F becomes 0x1F, written as 0031 and followed by five values.
        if (camera >= 1 && camera <= found->cameras.size())
            asked.emplace_back(camera, mask & 0x1F);
    }
    writer.WriteBcd(2, asked.size());
    for (auto [camera, mask] : asked) {
        writer.WriteBcd(2, camera);
        writer.WriteBcd(4, mask);
        for (int bit = 0; bit < 5; ++bit)
            if (mask & (1u << bit))
                writer.WriteBcd(4, found->cameras[camera - 1].settings[static_cast<size_t>(bit)]);
    }
    return {reply};
}

std::vector<Bytes> SetCameraSetting(const Bytes& request, SCommandContext& context)
{
    const unsigned version = CommandVersion(context.unit, 0x13);
    CFieldReader reader(request);
    reader.Seek(1);
    unsigned card = 0, channel = 0, count = 0, camera = 0, selector = 0, value = 0;
    SSimChannel* found = nullptr;
    // Takes exactly one camera per request. The camera number is tested last, when the channel has
    // been found and its camera list can be reached.
    if (FindChannel(reader, version, context.unit.config, card, channel, found) != kStatusLast ||
        !reader.ReadBcd(2, count) || count != 1 || !reader.ReadBcd(2, camera) || !reader.ReadBcd(4, selector) ||
        !reader.ReadBcd(4, value) || camera < 1 || camera > found->cameras.size())
        return {Failed(request)};
    // Each selected setting gets the same value: a selector of 5 changes settings 0 and 2.
    for (int bit = 0; bit < 5; ++bit)
        if (selector & (1u << bit))
            found->cameras[camera - 1].settings[static_cast<size_t>(bit)] = value;
    return {StatusReply(0x13, kStatusLast)};
}

// 0x14, card, channel, camera (0: all) -> BCD4 count and name records.
std::vector<Bytes> CameraNames(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    unsigned card = 0, channel = 0, camera = 0;
    if (!reader.Seek(1) || !reader.ReadBcd(4, card) || !reader.ReadBcd(4, channel) || !reader.ReadBcd(4, camera))
        return {Failed(request)};
    std::vector<Bytes> records;
    const auto& cards = context.unit.config.cards;
    for (unsigned c = 1; c <= cards.size(); ++c)
        for (unsigned k = 1; k <= cards[c - 1].channels.size(); ++k)
            for (unsigned m = 1; m <= cards[c - 1].channels[k - 1].cameras.size(); ++m) {
                // Zero works as a wildcard for card and channel as well as for the camera. Card 1,
                // channel 0, camera 2 lists camera 2 of each channel on card 1.
                if ((card && c != card) || (channel && k != channel) || (camera && m != camera))
                    continue;
                // The record carries the camera's real position, not the numbers asked for, so a
                // client that used zeros can tell the records apart.
                const SSimCamera& entry = cards[c - 1].channels[k - 1].cameras[m - 1];
                Bytes record;
                CFieldWriter writer(record);
                writer.WriteBcd(4, c);
                writer.WriteBcd(4, k);
                writer.WriteBcd(4, m);
                writer.WriteCountedText(entry.name);
                writer.WriteCountedText(entry.caption);
                writer.WriteCountedText(entry.file);
                records.push_back(record);
            }
    return SplitRecords(0x14, records, context.unit.config.replyFrames,
                        [](CFieldWriter& writer, size_t count) { writer.WriteBcd(4, count); });
}

// 0x15, BCD4 count, flag, records of BCD2 card, channel, camera, name,
// caption. Cameras the unit does not have are passed over.
std::vector<Bytes> SetCameraNames(const Bytes& request, SCommandContext& context)
{
    CFieldReader reader(request);
    unsigned count = 0;
    if (!reader.Seek(1) || !reader.ReadBcd(4, count) || !reader.Skip(1))
        return {Failed(request)};
    auto& cards = context.unit.config.cards;
    // Names take effect record by record. If a later record does not parse, the reply is a
    // failure, but the cameras already handled keep their new names.
    for (unsigned i = 0; i < count; ++i) {
        unsigned c = 0, k = 0, m = 0;
        std::string name, caption;
        if (!reader.ReadBcd(2, c) || !reader.ReadBcd(2, k) || !reader.ReadBcd(2, m) || !reader.ReadCountedText(name) ||
            !reader.ReadCountedText(caption))
            return {Failed(request)};
        // The tests run from card to channel to camera because each one indexes the list the one
        // before has checked. The record has been read in full by now, so passing over it leaves
        // the reader at the next.
        if (c < 1 || c > cards.size() || k < 1 || k > cards[c - 1].channels.size() || m < 1 ||
            m > cards[c - 1].channels[k - 1].cameras.size())
            continue;
        SSimCamera& camera = cards[c - 1].channels[k - 1].cameras[m - 1];
        camera.name = name;
        camera.caption = caption;
    }
    // Bytes left after the counted records make the reply a failure, though the names read have
    // been stored.
    if (reader.Remaining() != 0)
        return {Failed(request)};
    return {StatusReply(0x15, kStatusLast)};
}

} // namespace

void RegisterImageCommands(CCommandRegistry& registry)
{
    RegisterServed(registry, 0x10, ImageSettings);
    RegisterServed(registry, 0x11, SetImageSetting);
    RegisterServed(registry, 0x12, CameraSettings);
    RegisterServed(registry, 0x13, SetCameraSetting);
    RegisterServed(registry, 0x14, CameraNames);
    RegisterServed(registry, 0x15, SetCameraNames);
}
