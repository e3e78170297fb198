#pragma once

#include "framework/PropertySheet.h"

#include <QFont>

#include <string>
#include <vector>

class IFrameServices;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The General page of the preferences: the site list file and the recent
// ones, the history file sizes, the text overlay's minimum size and window
// width, the ping check, camera name sorting and the software update folder.
// Each group is written only when it changed; the frame's copies follow.
class CPreferencesGeneral : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPreferencesGeneral(IFrameServices& frame, QWidget* parent = nullptr);

    void OnInitDialog() override;
    bool OnApply() override;

    // Puts the path at the front of the recent site list files (once,
    // without regard to case), at most ten kept.
    void OnChooseSiteListFile(const QString& path);
    void SetSampleFont(int size);

    QComboBox* SiteListFiles() const { return m_files; }
    QPushButton* BrowseSiteListButton() const { return m_browseFile; }
    QSpinBox* LocalSizeSpin() const { return m_localSize; }
    QSpinBox* DownloadSizeSpin() const { return m_downloadSize; }
    QComboBox* TextSizes() const { return m_textSizes; }
    QPlainTextEdit* Sample() const { return m_sample; }
    QSpinBox* WindowWidthSpin() const { return m_windowWidth; }
    QCheckBox* CheckPingBox() const { return m_checkPing; }
    QCheckBox* SortCamerasBox() const { return m_sortCameras; }
    QLineEdit* UpdateFolderEdit() const { return m_updateFolder; }
    QPushButton* BrowseUpdateFolderButton() const { return m_browseFolder; }

private:
    void OnBrowseSiteListFile();
    void OnSiteListFileChange(int index);
    void OnBrowseUpdateFolder();
    void FillFiles();
    void Changed(bool& flag);

    IFrameServices& m_frame;
    QComboBox* m_files;
    QPushButton* m_browseFile;
    QSpinBox* m_localSize;
    QSpinBox* m_downloadSize;
    QComboBox* m_textSizes;
    QPlainTextEdit* m_sample;
    QSpinBox* m_windowWidth;
    QCheckBox* m_checkPing;
    QCheckBox* m_sortCameras;
    QLineEdit* m_updateFolder;
    QPushButton* m_browseFolder;

    std::vector<std::string> m_siteListFiles;
    bool m_siteListFilesChanged = false;
    bool m_historySizesChanged = false;
    QFont m_sampleFont;
    bool m_textOverlayChanged = false;
    bool m_checkPingChanged = false;
    bool m_sortCamerasChanged = false;
    bool m_updateFolderChanged = false;
    bool m_initialising = false;
};
