/*
 * Answers the main view's requests without acting on them: the overrides here append their
 * arguments to lists that the header's accessors expose, so a caller can read back what was asked
 * and in which order.
 */
#include "shell/EmptyMainView.h"

#include "framework/CommandIds.h"

#include <filesystem>

CEmptyMainView::CEmptyMainView(QWidget* parent)
    : CKVFormView(IDD_MAIN_VIEW, parent)
{
}

void CEmptyMainView::StartUnattendedSession(const std::string& customer, const std::string& site,
                                            const std::string& camera, const std::string& view, const std::string& save,
                                            const std::string& reconnect, const std::string& histStart,
                                            const std::string& histEnd)
{
    m_sessions.push_back({customer, site, camera, view, save, reconnect, histStart, histEnd});
}

bool CEmptyMainView::Disconnect(bool reset, bool keep)
{
    m_disconnects.emplace_back(reset, keep);
    return false;
}

// A unit without flags still gets an empty row, so positions keep matching the units: nothing for
// unit 0 and {1, 0} for unit 1 are kept as {{}, {1, 0}}.
bool CEmptyMainView::SelectAudioChannels(const CNumberTable2& channels)
{
    std::vector<std::vector<int>> flags;
    for (const auto& unit : channels) {
        flags.emplace_back();
        if (unit)
            for (uint32_t flag : *unit)
                flags.back().push_back(static_cast<int>(flag));
    }
    m_audioChoices.push_back(std::move(flags));
    return false;
}

bool CEmptyMainView::OpenDocumentFile(const std::string& path)
{
    m_openedFiles.push_back(path);
    return std::filesystem::is_regular_file(path);
}
