#pragma once

#include <functional>
#include <memory>

// The computer's sound mixer as the volume controllers see it: two output
// lines, each with a volume control of some channels and bounds. The
// program installs no mixer by default, so it leaves the user's volumes
// alone; tests install a fake one.
enum class EMixerLine { Speakers, WaveOut };

struct SMixerControl {
    bool disabled = false;
    int channels = 1;
    int minimum = 0;
    int maximum = 65535;
    int steps = 65536;
};

class IMixer {
public:
    virtual ~IMixer() = default;
    // The line's volume control; false when the line or its control is missing.
    virtual bool FindVolumeControl(EMixerLine line, SMixerControl& control) = 0;
    virtual bool GetValue(EMixerLine line, int channel, int& value) = 0;
    virtual bool SetValue(EMixerLine line, int channel, int value) = 0;
    virtual bool SetMute(EMixerLine line, bool mute) = 0;
    // Called with the line whenever its volume changed; empty to stop.
    virtual void SetChangeListener(EMixerLine line, std::function<void()> listener) = 0;
};

// The mixer the volume controllers open; null when the system has none.
std::shared_ptr<IMixer> SystemMixer();
void SetSystemMixer(std::shared_ptr<IMixer> mixer);
