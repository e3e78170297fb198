#pragma once

#include <functional>

// A volume control of one output line.
class IVolume {
public:
    using ChangeCallback = std::function<void(int volume, void* user)>;

    virtual ~IVolume() = default;
    // The control was found and is not disabled.
    virtual bool HasControl() const = 0;
    virtual bool Unmute() = 0;
    virtual bool Mute() = 0;
    // The control's step count and bounds; -1 without a control.
    virtual int GetSteps() const = 0;
    virtual int GetMinimum() const = 0;
    virtual int GetMaximum() const = 0;
    // The first channel's value; -1 without a control or when the mixer fails.
    virtual int GetVolume() const = 0;
    // Every channel to the value; nothing without a control or for a value
    // outside minimum..maximum.
    virtual void SetVolume(int volume) = 0;
    // Called with the new volume and the user value when the line's volume changes.
    virtual void SetChangeCallback(ChangeCallback callback, void* user) = 0;
};
