#pragma once

// A mixer of two lines held in memory, installed as the system's mixer for
// the life of the object; the volume a test reads is what was last set.
#include "viewcore/alarm/Mixer.h"

#include <map>
#include <memory>
#include <vector>

class FakeMixer : public IMixer {
public:
    struct SLine {
        SMixerControl control;
        std::vector<int> values;
        bool muted = false;
        std::function<void()> listener;
    };

    FakeMixer()
    {
        lines[EMixerLine::Speakers] = Line(SMixerControl{false, 2, 0, 100, 101}, {40, 40});
        lines[EMixerLine::WaveOut] = Line(SMixerControl{false, 1, 0, 65535, 65536}, {1000});
    }

    static SLine Line(const SMixerControl& control, std::vector<int> values)
    {
        SLine line;
        line.control = control;
        line.values = std::move(values);
        return line;
    }

    // Installs a mixer sharing its lines with this object's.
    void Install()
    {
        SetSystemMixer(std::shared_ptr<IMixer>(this, [](IMixer*) {}));
    }
    ~FakeMixer() override { SetSystemMixer(nullptr); }

    bool FindVolumeControl(EMixerLine line, SMixerControl& control) override
    {
        const auto it = lines.find(line);
        if (it == lines.end())
            return false;
        control = it->second.control;
        return true;
    }
    bool GetValue(EMixerLine line, int channel, int& value) override
    {
        if (failReads)
            return false;
        value = lines[line].values.at(static_cast<size_t>(channel));
        return true;
    }
    bool SetValue(EMixerLine line, int channel, int value) override
    {
        lines[line].values.at(static_cast<size_t>(channel)) = value;
        ++writes;
        return true;
    }
    bool SetMute(EMixerLine line, bool mute) override
    {
        lines[line].muted = mute;
        return true;
    }
    void SetChangeListener(EMixerLine line, std::function<void()> listener) override
    {
        lines[line].listener = std::move(listener);
    }

    std::map<EMixerLine, SLine> lines;
    bool failReads = false;
    int writes = 0;
};
