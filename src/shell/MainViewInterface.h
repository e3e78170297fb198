#pragma once

#include "protocol/NestedTable.h"

#include <string>

// What the frame asks of the main view (form 101). The main view registers
// itself with the frame when it is created.
class IMainView {
public:
    virtual ~IMainView() = default;

    // The unattended-session options of a command-line log-on, handed over
    // once.
    virtual void StartUnattendedSession(const std::string& customer, const std::string& site, const std::string& camera,
                                        const std::string& view, const std::string& save, const std::string& reconnect,
                                        const std::string& histStart, const std::string& histEnd) = 0;

    // Ends the connection: stops the view's work, disconnects the units and
    // the connection manager. reset puts the frame back to one camera and
    // not connected; keep false lets an unattended session reconnect.
    virtual bool Disconnect(bool reset, bool keep) = 0;

    // A live, history or playback worker thread exists: the configuration
    // editor may not open meanwhile.
    virtual bool HasImageWorkers() const { return false; }

    // The audio channels to play: a flag per unit and channel, both 1-based.
    virtual bool SelectAudioChannels(const CNumberTable2& channels) = 0;

    // Opens a movie or image file as the File menu's Open does; false when
    // it could not be shown (the view has said why).
    virtual bool OpenDocumentFile(const std::string& path) = 0;

    // The outcome of a connection the program started by itself; when it
    // failed, which units failed and why (or what the connection said last).
    virtual void OnConnectionComplete(bool connected, const std::string& problem) = 0;
    // The trigger text when the connection was made for a unit's incoming
    // alarm; false otherwise.
    virtual bool GetIncomingAlarmTrigger(std::string& trigger) const = 0;
};
