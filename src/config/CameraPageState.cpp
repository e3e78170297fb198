/*
 * Applies the rules for camera counts, capture rates and file durations to a local copy of every
 * unit's camera settings. LoadCameraPage reads the values and brings them within bounds, the
 * Select functions set which channel Channel returns, and the other edit functions change that
 * channel or its unit. AdjustCaptureRate is the one rule behind loading, typing, stepping and
 * saving, and it rests on the period from CapturePeriodMs. SaveCameraPage sends everything,
 * changed or not, and carries on after a refusal to gather the failures.
 */
#include "config/CameraPageState.h"

#include "protocol/CommandProcessor.h"
#include "protocol/FieldWriter.h"
#include "site/model/SystemData.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace {

constexpr int kMinimumPeriodMs = 20;
constexpr int kMaximumSeconds = 600;
// What the unit's BCD4 field and the page's five-digit field hold.
constexpr int64_t kMaximumPeriods = 9999;
constexpr int64_t kMaximumMilliseconds = 99999;
constexpr uint32_t kNamesCommand = 0x15;

// Rounds up for a of 0 or more and b above 0: 1200 by 1000 is 2199 / 1000, so 2.
int64_t CeilDiv(int64_t a, int64_t b)
{
    return (a + b - 1) / b;
}

} // namespace

SCameraUnit* SCameraPage::Unit()
{
    return unit >= 0 && static_cast<size_t>(unit) < units.size() ? &units[static_cast<size_t>(unit)] : nullptr;
}

const SCameraUnit* SCameraPage::Unit() const
{
    return const_cast<SCameraPage*>(this)->Unit();
}

SCameraChannel* SCameraPage::Channel()
{
    SCameraUnit* shown = Unit();
    if (!shown || card < 1 || static_cast<size_t>(card) > shown->cards.size())
        return nullptr;
    std::vector<SCameraChannel>& channels = shown->cards[static_cast<size_t>(card) - 1];
    return channel >= 1 && static_cast<size_t>(channel) <= channels.size() ? &channels[static_cast<size_t>(channel) - 1]
                                                                           : nullptr;
}

const SCameraChannel* SCameraPage::Channel() const
{
    return const_cast<SCameraPage*>(this)->Channel();
}

int CapturePeriodMs(const SCameraChannel& channel)
{
    // Drops a unit reports as -1 would give no period, or a negative one, to
    // divide by: a drop counts from 0.
    int64_t period = 20 * std::max<int64_t>(channel.hardwareDrop, 0) + 20;
    // Hardware drop 1 and software drop 2 give 40 ms with one camera, but 40 * 3 = 120 ms with
    // several.
    if (channel.count > 1)
        period *= std::max<int64_t>(channel.softwareDrop, 0) + 1;
    // The upper bound keeps the 64-bit product within an int, and the lower one means that callers
    // never divide by zero.
    return static_cast<int>(std::clamp<int64_t>(period, kMinimumPeriodMs, 1000000));
}

int AdjustCaptureRate(const SCameraChannel& channel, bool seconds, int value, bool periodCount, int step)
{
    const int64_t cameras = std::max(channel.count, 1);
    const int64_t period = CapturePeriodMs(channel);
    if (seconds) {
        // A unit's seconds go to the next capture after that time and are cut to whole seconds. At
        // 120 ms, 10 s is 83 + 1 = 84 periods, 10080 ms, so 10; at 1500 ms, 2 s is 2 periods, so
        // 3.
        int64_t s = value >= 0 ? period * (1000 * static_cast<int64_t>(value) / period + 1) / 1000 : channel.rate;
        if (step < 0 && -step > s)
            s = 1;
        else
            s += step;
        // Every camera needs its turn: 4 cameras at 120 ms take 480 ms, so at least 1 s, and 10
        // cameras take 1200 ms, so at least 2 s. If one round takes longer than 600 s, this lower
        // bound wins over the maximum.
        const int64_t lowest = std::max<int64_t>(1, CeilDiv(period * cameras, 1000));
        return static_cast<int>(std::min<int64_t>(std::max(s, lowest), std::max<int64_t>(lowest, kMaximumSeconds)));
    }
    // Here a unit's value counts periods, while the channel's own rate is already in milliseconds.
    const int64_t rate = value >= 0 ? period * value : std::max(channel.rate, 0);
    // The five-digit limit allows 833 periods at 120 ms and 4999 at 20 ms. Taking at least the
    // number of cameras keeps the bounds of the clamp below in order, which std::clamp requires.
    const int64_t most = std::max(cameras, std::min(kMaximumPeriods, kMaximumMilliseconds / period));
    // The division drops a part period before the step is added: 500 ms at 120 ms is 4 periods,
    // shown as 480, and one step up gives 5, shown as 600.
    const int64_t periods = std::clamp(rate / period + step, cameras, most);
    return static_cast<int>(periodCount ? periods : period * periods);
}

int ClampFileDuration(int minutes)
{
    return minutes < 2 ? 1 : std::min(minutes, 60);
}

void SelectCameraUnit(SCameraPage& page, int unit)
{
    page.unit = unit >= 0 && static_cast<size_t>(unit) < page.units.size() ? unit : -1;
    page.card = 1;
    page.channel = 1;
}

void SelectCameraCard(SCameraPage& page, int card)
{
    // The number is stored unchecked; Channel returns null when the unit has no such card, and the
    // edit functions then do nothing.
    page.card = card;
    page.channel = 1;
}

void SelectCameraChannel(SCameraPage& page, int channel)
{
    page.channel = channel;
}

bool SetCameraCount(SCameraPage& page, int count)
{
    SCameraChannel* channel = page.Channel();
    if (!channel || channel->count == count)
        return false;
    // The rate is not adjusted here, although a new count can change both the period and the
    // lowest rate. LeaveCaptureRate, a step or the save applies the rule later.
    channel->count = count;
    return true;
}

bool LeaveCaptureRate(SCameraPage& page)
{
    SCameraChannel* channel = page.Channel();
    if (!channel)
        return false;
    const int rate = AdjustCaptureRate(*channel, channel->seconds, -1, false, 0);
    if (rate == channel->rate)
        return false;
    channel->rate = rate;
    return true;
}

void StepCaptureRate(SCameraPage& page, int step)
{
    if (SCameraChannel* channel = page.Channel())
        channel->rate = AdjustCaptureRate(*channel, channel->seconds, -1, false, step);
}

void SetCaptureTiming(SCameraPage& page, bool seconds)
{
    if (SCameraChannel* channel = page.Channel()) {
        channel->seconds = seconds;
        // With 4 cameras at 120 ms, 480 ms turns into 480 s, while 5 s turns into 5 ms and is
        // raised to 4 periods, 480 ms.
        channel->rate = AdjustCaptureRate(*channel, seconds, -1, false, 0);
    }
}

void LeaveFileDuration(SCameraPage& page, int typed)
{
    if (SCameraUnit* unit = page.Unit())
        unit->fileDuration = ClampFileDuration(typed);
}

void StepFileDuration(SCameraPage& page, int step)
{
    // The clamp makes the arrows stop at the ends: 1 minus 1 stays 1 and 60 plus 1 stays 60.
    if (SCameraUnit* unit = page.Unit())
        unit->fileDuration = ClampFileDuration(unit->fileDuration + step);
}

void LoadCameraPage(CSystemData& system, SCameraPage& page)
{
    page = SCameraPage();
    for (int u = 0; u < system.GetUnitCount(); ++u) {
        SCameraUnit unit;
        CCommandProcessor* client = system.GetCommandProcessor(u);
        unit.hasVideoMode = client && client->HasVideoMode();
        unit.takesNames = client && client->GetCommandVersion(kNamesCommand) > 0;
        for (int c = 1; c <= system.GetCardCount(u); ++c) {
            std::vector<SCameraChannel>& channels = unit.cards.emplace_back();
            for (int k = 1; k <= system.GetChannelCount(u, c); ++k) {
                SCameraChannel& channel = channels.emplace_back();
                // A negative count would become a huge size in the resize calls below.
                channel.cameraSlots = std::max(system.GetMaxCameraCount(u, c, k), 0);
                channel.names.resize(static_cast<size_t>(channel.cameraSlots));
                channel.captions.resize(static_cast<size_t>(channel.cameraSlots));
                for (int m = 1; m <= channel.cameraSlots; ++m) {
                    std::string text;
                    // A text that cannot be read stays empty but keeps its slot, so slot m - 1
                    // still belongs to camera m.
                    if (system.GetCameraName(u, c, k, m, text))
                        channel.names[static_cast<size_t>(m) - 1] = text;
                    if (system.GetCameraCaption(u, c, k, m, text))
                        channel.captions[static_cast<size_t>(m) - 1] = text;
                }
                channel.count = system.GetCameraCount(u, c, k);
                channel.videoMode = system.GetVideoMode(u, c, k);
                channel.hardwareDrop = system.GetHardwareFieldDrop(u, c, k);
                channel.softwareDrop = system.GetSoftwareFieldDrop(u, c, k);
                // Starting values for the case that the call leaves them alone, as its result is
                // not checked.
                int rate = 0, duration = 15;
                bool seconds = false;
                system.GetCaptureSettings(u, c, k, rate, seconds, duration);
                channel.seconds = seconds;
                // The count and the drops must be set by now, because the period comes from them.
                // A negative rate is raised to 0, since it would otherwise mean "use the channel's
                // rate", which is not loaded yet.
                channel.rate = AdjustCaptureRate(channel, seconds, std::max(rate, 0), false, 0);
                // The duration is read per channel but kept once per unit, so the last channel
                // read decides. Saving gives that one value to every channel.
                unit.fileDuration = ClampFileDuration(duration);
            }
        }
        page.units.push_back(std::move(unit));
    }
}

namespace {

// Collects the channels whose setting a unit refused, one line per setting.
class CRefusals {
public:
    void Add(const char* setting, int card, int channel)
    {
        // The first refusal of a setting creates an empty string, so commas come only between
        // places: "card 1 channel 2, card 2 channel 1". Report lists the settings in alphabetical
        // order, as the map sorts them.
        std::string& where = m_channels[setting];
        where += (where.empty() ? "" : ", ") + std::string("card ") + std::to_string(card) + " channel " +
                 std::to_string(channel);
    }
    void Report(int unit, std::vector<SSaveFailure>& failures) const
    {
        for (const auto& [setting, where] : m_channels)
            failures.push_back({unit, std::string("the unit refused the ") + setting + " (" + where + ")"});
    }

private:
    std::map<std::string, std::string> m_channels;
};

void SaveNames(CSystemData& system, int u, const SCameraUnit& unit, std::vector<SSaveFailure>& failures)
{
    CStringTable3 names, captions;
    for (size_t c = 0; c < unit.cards.size(); ++c)
        for (size_t k = 0; k < unit.cards[c].size(); ++k) {
            const SCameraChannel& channel = unit.cards[c][k];
            for (size_t m = 0; m < static_cast<size_t>(channel.cameraSlots); ++m) {
                SetTableString3(names, int(c + 1), int(k + 1), int(m + 1), channel.names[m]);
                SetTableString3(captions, int(c + 1), int(k + 1), int(m + 1), channel.captions[m]);
            }
        }
    std::vector<uint8_t> request;
    // Built only to learn whether the texts fit; the bytes in request are not used. It has to come
    // before the loop below, so that texts that do not fit leave the model's names untouched.
    if (!CCommandProcessor::CameraNamesRequest(true, 0, 0, 0, names, captions, request)) {
        failures.push_back({u, "the camera names and captions were not sent: each may hold " +
                                   std::to_string(CFieldWriter::kMaxCountedText) +
                                   " characters, and all of them together about 16000"});
        return;
    }
    for (size_t c = 0; c < unit.cards.size(); ++c)
        for (size_t k = 0; k < unit.cards[c].size(); ++k) {
            const SCameraChannel& channel = unit.cards[c][k];
            for (size_t m = 0; m < static_cast<size_t>(channel.cameraSlots); ++m) {
                system.SetCameraName(u, int(c + 1), int(k + 1), int(m + 1), channel.names[m], false);
                system.SetCameraCaption(u, int(c + 1), int(k + 1), int(m + 1), channel.captions[m], false);
            }
        }
    // The calls in the loop pass false and their results are ignored. This closing call, with -1
    // for card, channel and camera and true at the end, stands for the whole unit and alone
    // decides whether a failure is reported.
    if (!system.SetCameraName(u, -1, -1, -1, std::string(), true))
        failures.push_back({u, "the unit refused the camera names and captions"});
}

} // namespace

bool SaveCameraPage(CSystemData& system, const SCameraPage& page, std::vector<SSaveFailure>& failures)
{
    const size_t before = failures.size();
    for (size_t i = 0; i < page.units.size(); ++i) {
        const int u = static_cast<int>(i);
        const SCameraUnit& unit = page.units[i];
        if (unit.takesNames)
            SaveNames(system, u, unit, failures);
        CRefusals refusals;
        for (size_t c = 0; c < unit.cards.size(); ++c)
            for (size_t k = 0; k < unit.cards[c].size(); ++k) {
                const SCameraChannel& channel = unit.cards[c][k];
                const int card = static_cast<int>(c + 1), number = static_cast<int>(k + 1);
                if (!system.SetCameraCount(u, card, number, channel.count))
                    refusals.Add("number of cameras", card, number);
                if (!system.SetFieldDrops(u, card, number, channel.hardwareDrop, channel.softwareDrop))
                    refusals.Add("field drops", card, number);
                // Run again because the count or drops may have changed since the rate was last
                // adjusted. In milliseconds the unit takes periods, so 480 ms at 120 ms goes out
                // as 4; in seconds the number goes out as it is.
                const int rate = AdjustCaptureRate(channel, channel.seconds, -1, true, 0);
                if (!system.SetCaptureSettings(u, card, number, rate, channel.seconds,
                                               ClampFileDuration(unit.fileDuration)))
                    refusals.Add("capture rate and timing", card, number);
                if (unit.hasVideoMode && !system.SetVideoMode(u, card, number, channel.videoMode))
                    refusals.Add("video mode", card, number);
            }
        // Reported after all channels, so a setting refused on several of them gives the unit one
        // line and not one per channel.
        refusals.Report(u, failures);
    }
    return failures.size() == before;
}
