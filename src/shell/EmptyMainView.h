#pragma once

#include "shell/KVFormView.h"
#include "shell/MainViewInterface.h"

#include <string>
#include <vector>

// Stands in for the main view (form 101) until the image viewer supplies it:
// an empty form that keeps the unattended-session options, the disconnect
// requests, the audio channel choices and the automatic connections' outcomes
// it is handed.
class CEmptyMainView : public CKVFormView, public IMainView {
    Q_OBJECT
public:
    explicit CEmptyMainView(QWidget* parent = nullptr);

    void StartUnattendedSession(const std::string& customer, const std::string& site, const std::string& camera,
                                const std::string& view, const std::string& save, const std::string& reconnect,
                                const std::string& histStart, const std::string& histEnd) override;
    bool Disconnect(bool reset, bool keep) override;
    bool SelectAudioChannels(const CNumberTable2& channels) override;
    void OnConnectionComplete(bool connected, const std::string&) override { m_connectionResults.push_back(connected); }
    // Nothing delivers incoming alarm calls to this stand-in.
    bool GetIncomingAlarmTrigger(std::string&) const override { return false; }
    // "Opens" a file that exists, and keeps its name.
    bool OpenDocumentFile(const std::string& path) override;

    // Every session handed over, each as its eight texts in order.
    const std::vector<std::vector<std::string>>& Sessions() const { return m_sessions; }
    // Every disconnect request as its (reset, keep) flags.
    const std::vector<std::pair<bool, bool>>& Disconnects() const { return m_disconnects; }
    // Every audio channel choice, each as the flags by unit, then channel.
    const std::vector<std::vector<std::vector<int>>>& AudioChoices() const { return m_audioChoices; }
    // Every outcome of an automatic connection it was told of.
    const std::vector<bool>& ConnectionResults() const { return m_connectionResults; }
    // Every file it was asked to open.
    const std::vector<std::string>& OpenedFiles() const { return m_openedFiles; }

private:
    std::vector<std::vector<std::string>> m_sessions;
    std::vector<std::pair<bool, bool>> m_disconnects;
    std::vector<std::vector<std::vector<int>>> m_audioChoices;
    std::vector<bool> m_connectionResults;
    std::vector<std::string> m_openedFiles;
};
