#pragma once

#include <QToolBar>

class CCheckComboBox;
class CCommandRouter;
class QComboBox;

// The video tool bar: movie navigation, the number of frames to jump, the
// play rate, play, and the audio channels to play. The frame handles its
// commands.
class CVideoToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CVideoToolBar(QWidget* parent = nullptr);

    void Create(CCommandRouter& router);

    QComboBox* FramesCombo() const { return m_frames; }
    QComboBox* PlayRateCombo() const { return m_playRate; }
    CCheckComboBox* AudioCombo() const { return m_audio; }

    // The audio choice's single root entry, with every entry checked.
    static void AddAudioRoot(CCheckComboBox* combo);

private:
    QComboBox* m_frames = nullptr;
    QComboBox* m_playRate = nullptr;
    CCheckComboBox* m_audio = nullptr;
};
