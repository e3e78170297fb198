/*
 * Gives each output line a volume control over the one mixer installed for the program. A
 * controller takes the mixer when it is made and keeps it, so a later SetSystemMixer reaches only
 * controllers made afterwards. When the line has no control the mixer is dropped, which turns the
 * later calls into failures, -1 or nothing.
 */
#include "viewcore/alarm/VolumeOut.h"

#include <mutex>

namespace {

std::mutex& MixerLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<IMixer>& InstalledMixer()
{
    static std::shared_ptr<IMixer> mixer;
    return mixer;
}

} // namespace

std::shared_ptr<IMixer> SystemMixer()
{
    std::lock_guard<std::mutex> guard(MixerLock());
    return InstalledMixer();
}

void SetSystemMixer(std::shared_ptr<IMixer> mixer)
{
    std::lock_guard<std::mutex> guard(MixerLock());
    InstalledMixer() = std::move(mixer);
}

CMixerVolume::CMixerVolume(EMixerLine line)
    : m_line(line)
    , m_mixer(SystemMixer())
{
    if (m_mixer)
        m_controlFound = m_mixer->FindVolumeControl(m_line, m_control);
    if (!m_controlFound)
        m_mixer.reset();
}

CMixerVolume::~CMixerVolume()
{
    // The listener holds this, so it is removed before the object goes.
    if (m_mixer && m_callback)
        m_mixer->SetChangeListener(m_line, {});
}

bool CMixerVolume::Unmute()
{
    return m_mixer && m_mixer->SetMute(m_line, false);
}

bool CMixerVolume::Mute()
{
    // Needs the mixer only, so a control marked disabled can still be muted.
    return m_mixer && m_mixer->SetMute(m_line, true);
}

int CMixerVolume::GetVolume() const
{
    int value = -1;
    if (!HasControl() || !m_mixer->GetValue(m_line, 0, value))
        return -1;
    return value;
}

void CMixerVolume::SetVolume(int volume)
{
    if (!HasControl() || volume < m_control.minimum || volume > m_control.maximum)
        return;
    for (int channel = 0; channel < m_control.channels; ++channel)
        m_mixer->SetValue(m_line, channel, volume);
}

void CMixerVolume::SetChangeCallback(ChangeCallback callback, void* user)
{
    m_callback = std::move(callback);
    m_user = user;
    if (!m_mixer)
        return;
    // An empty callback also takes the listener off the mixer.
    if (!m_callback) {
        m_mixer->SetChangeListener(m_line, {});
        return;
    }
    m_mixer->SetChangeListener(m_line, [this] {
        // A failed read gives -1 and is not passed on as a volume.
        const int volume = GetVolume();
        if (volume >= 0 && m_callback)
            m_callback(volume, m_user);
    });
}
