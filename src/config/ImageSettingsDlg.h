#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

class CMainFrame;
class CSiteListData;
class CSystemData;
class CWindowTimers;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// "Image Settings": the JPEG quality of a card channel and the brightness,
// contrast, saturation and hue of a camera, adjusted live. The frame shows
// the camera alone while the dialog is open. A slider's release records a
// pending value; a 100 ms timer sends what is pending and every two seconds
// shows the size of each camera's live image. A value the unit refuses is
// tried again later and later, and the refusal is shown.
class CImageSettingsDlg : public QDialog {
    Q_OBJECT
public:
    enum ESetting { Quality, Brightness, Contrast, Saturation, Hue, SettingCount };
    static constexpr unsigned kSendTimer = 1;
    static constexpr unsigned kSendMs = 100;
    static constexpr uint32_t kSizeRefreshMs = 2000;
    static constexpr int kCameraRows = 6;
    // The waits before a refused value is tried again: doubling from the
    // first, never longer than the last.
    static constexpr uint32_t kFirstRetryMs = 500;
    static constexpr uint32_t kLongestRetryMs = 8000;

    explicit CImageSettingsDlg(CMainFrame& frame, QWidget* parent = nullptr);
    ~CImageSettingsDlg() override;

    int DoModal();
    void OnUnitChange();
    void OnCardChange();
    void OnChannelChange();
    void OnCameraChange();
    void OnSliderReleased(ESetting setting);
    void OnCommitToFlash();
    void OnOK();
    // One pass of the timer: send what is pending, refresh the sizes when due.
    void OnTimer(unsigned id);

    // The slider's value for its position and back (bottom = low values).
    static int ValueOf(ESetting setting, int position);
    static int PositionOf(ESetting setting, int value);
    static int Minimum(ESetting setting) { return setting == Quality ? 1 : 0; }
    static int Maximum(ESetting setting) { return setting == Quality ? 96 : 255; }

    QComboBox* UnitList() const { return m_unitList; }
    QComboBox* CardList() const { return m_cardList; }
    QComboBox* ChannelList() const { return m_channelList; }
    QComboBox* CameraList() const { return m_cameraList; }
    QSlider* Slider(ESetting setting) const { return m_sliders[setting]; }
    QLineEdit* ValueBox(ESetting setting) const { return m_boxes[setting]; }
    QLabel* CameraName(int row) const { return m_names[static_cast<size_t>(row)]; }
    QLabel* CameraSize(int row) const { return m_sizes[static_cast<size_t>(row)]; }
    QLabel* RefusalNote() const { return m_refusal; }
    QPushButton* CommitButton() const { return m_commit; }
    QPushButton* OkButton() const { return m_ok; }
    bool HasPending() const { return !m_pending.empty(); }

    // (setting, unit, card, channel, camera); camera 0 for the quality.
    using CKey = std::tuple<int, int, int, int, int>;

private:
    struct SPending {
        int value = 0;
        int refusals = 0;
        uint32_t notBefore = 0; // tick count
    };
    void LoadValues();
    void FillUnits();
    void SendPending();
    void RefreshSizes();
    CKey KeyOf(ESetting setting) const;

    CMainFrame& m_frame;
    CSiteListData& m_siteList;
    CSystemData* m_system;
    int m_siteIndex;
    bool m_mayEdit;
    unsigned m_savedDisplayMode;
    std::string m_savedCamera;

    QComboBox* m_unitList;
    QComboBox* m_cardList;
    QComboBox* m_channelList;
    QComboBox* m_cameraList;
    std::array<QSlider*, SettingCount> m_sliders{};
    std::array<QLineEdit*, SettingCount> m_boxes{};
    std::array<QLabel*, kCameraRows> m_names{};
    std::array<QLabel*, kCameraRows> m_sizes{};
    QLabel* m_refusal;
    QPushButton* m_commit;
    QPushButton* m_ok;
    CWindowTimers* m_timers;

    int m_unit = -1, m_card = -1, m_channel = -1, m_camera = -1;
    std::vector<int> m_rememberedCamera; // per unit: the Camera list position
    std::map<CKey, int> m_current;
    std::map<CKey, SPending> m_pending;
    std::array<int, SettingCount> m_last{};
    bool m_inTimer = false;
    uint32_t m_lastSizeRefresh = 0;
    bool m_sizesShown = false;
};
