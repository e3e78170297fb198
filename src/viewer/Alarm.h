#pragma once

#include <QDialog>

#include <memory>

class CWindowTimers;
class IVolume;
class QLabel;
class QSoundEffect;

enum AlarmControlId : unsigned {
    IDC_ALARM_PICTURE = 1239,
};

// The modeless window "Incomming Video Alarm" that announces an alarm call:
// it flashes between two pictures once a second, loops the alarm sound and
// turns the speaker and wave volumes to their maximum, giving them back
// when it closes (OK, its close button, or being destroyed).
class CAlarm : public QDialog {
    Q_OBJECT
public:
    explicit CAlarm(QWidget* parent = nullptr);
    ~CAlarm() override;

    // Sets the window up and shows it.
    void Create();
    void OnTimer(unsigned id);
    void OnOK();

    // 1 or 2: the picture shown last.
    int PictureState() const { return m_pictureState; }
    bool SoundPlaying() const { return m_bSoundPlaying; }
    QSoundEffect* Sound() const { return m_sound; }
    QLabel* Picture() const { return m_picture; }
    bool TimerRunning() const;

    // The sound file: "prio6.wav" in the program's folder, else the copy
    // built into the program.
    static QString SoundSource();

protected:
    void accept() override { OnOK(); }
    void reject() override { OnOK(); }

private:
    void OnInitDialog();
    // Gives the volumes back, stops the flashing and the sound; once.
    void OnDestroy();
    static void RaiseVolume(IVolume* volume, int& saved);
    static void RestoreVolume(std::unique_ptr<IVolume>& volume, int& saved);

    QLabel* m_picture;
    QSoundEffect* m_sound;
    CWindowTimers* m_timers;
    std::unique_ptr<IVolume> m_masterVolume;
    std::unique_ptr<IVolume> m_waveVolume;
    int m_savedMaster = -1;
    int m_savedWave = -1;
    int m_pictureState = 1;
    bool m_bSoundPlaying = false;
};
