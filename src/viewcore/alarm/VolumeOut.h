#pragma once

#include "viewcore/alarm/Mixer.h"
#include "viewcore/alarm/Volume.h"

#include <memory>

// The volume control of one line of the system mixer, opened when made. A
// controller whose line or control is missing (or with no mixer at all)
// reports no control.
class CMixerVolume : public IVolume {
public:
    ~CMixerVolume() override;

    bool HasControl() const override { return m_mixer && m_controlFound && !m_control.disabled; }
    bool Unmute() override;
    bool Mute() override;
    int GetSteps() const override { return HasControl() ? m_control.steps : -1; }
    int GetMinimum() const override { return HasControl() ? m_control.minimum : -1; }
    int GetMaximum() const override { return HasControl() ? m_control.maximum : -1; }
    int GetVolume() const override;
    void SetVolume(int volume) override;
    void SetChangeCallback(ChangeCallback callback, void* user) override;

protected:
    explicit CMixerVolume(EMixerLine line);

private:
    EMixerLine m_line;
    std::shared_ptr<IMixer> m_mixer;
    bool m_controlFound = false;
    SMixerControl m_control;
    ChangeCallback m_callback;
    void* m_user = nullptr;
};

// The speakers' master volume.
class CVolumeOutMaster : public CMixerVolume {
public:
    CVolumeOutMaster()
        : CMixerVolume(EMixerLine::Speakers)
    {
    }
};

// The wave output's volume.
class CVolumeOutWave : public CMixerVolume {
public:
    CVolumeOutWave()
        : CMixerVolume(EMixerLine::WaveOut)
    {
    }
};
