/*
 * Lays out the bar in two steps: the constructor gives it only a name and a title, and Create then
 * adds buttons, separators and drop-downs from left to right, binding their commands to the
 * router. Until Create has run, the three combo getters return null. The frame count and the play
 * rate travel as item data of their entries, while the audio choice is a check list that reports
 * through its clicked signal.
 */
#include "shell/VideoToolBar.h"

#include "controls/CheckComboBox.h"
#include "framework/CommandIds.h"
#include "framework/CommandRouting.h"
#include "framework/StringTable.h"
#include "shell/ToolBarImages.h"
#include "shell/ToolBarParts.h"

#include <QComboBox>

namespace {

constexpr int kFramesWidth = 50;
constexpr int kPlayRateWidth = 135;
constexpr int kAudioWidth = 250;

} // namespace

CVideoToolBar::CVideoToolBar(QWidget* parent)
    : QToolBar(parent)
{
    setObjectName("videoToolBar");
    setWindowTitle(tr("Video"));
}

// Meant to run once for a bar: a second call would append all items again and leave the getters
// pointing at the new ones.
void CVideoToolBar::Create(CCommandRouter& router)
{
    for (unsigned command : {ID_MOVIE_FIRST, ID_MOVIE_BACK, ID_MOVIE_BACK_MULTI})
        AddCommandButton(this, router, command);
    addSeparator();
    m_frames = AddCommandCombo(this, router, ID_FRAMES_COMBO, kFramesWidth);
    AddNumberEntries(m_frames, {5, 10, 15, 25, 50, 100, 200}, "%d");
    // Qt selects the first entry when one is added to an empty combo box; -1 takes that back, so
    // ComboData gives its fallback until a number is chosen.
    m_frames->setCurrentIndex(-1);
    for (unsigned command : {ID_MOVIE_FORWARD_MULTI, ID_MOVIE_FORWARD, ID_MOVIE_LAST})
        AddCommandButton(this, router, command);
    addSeparator();

    // Item data: 0 full speed, above 0 milliseconds a frame, -1 the recorded
    // pace, -2 to -10 that many times faster, -102 to -110 2 to 10 times
    // slower.
    m_playRate = AddCommandCombo(this, router, ID_PLAY_RATE_COMBO, kPlayRateWidth);
    AddTextEntries(m_playRate, {{IDS_PLAY_FULL, 0},
                                {IDS_PLAY_100MS, 100},
                                {IDS_PLAY_175MS, 175},
                                {IDS_PLAY_250MS, 250},
                                {IDS_PLAY_500MS, 500},
                                {IDS_PLAY_1S, 1000},
                                {IDS_PLAY_2S, 2000},
                                {IDS_PLAY_3S, 3000},
                                {IDS_PLAY_5S, 5000},
                                {IDS_PLAY_REAL_DIV10, -110},
                                {IDS_PLAY_REAL_DIV5, -105},
                                {IDS_PLAY_REAL_DIV4, -104},
                                {IDS_PLAY_REAL_DIV3, -103},
                                {IDS_PLAY_REAL_DIV2, -102},
                                {IDS_PLAY_REAL, -1},
                                {IDS_PLAY_REAL_X2, -2},
                                {IDS_PLAY_REAL_X3, -3},
                                {IDS_PLAY_REAL_X5, -5},
                                {IDS_PLAY_REAL_X10, -10}});
    // Starts at the recorded pace, found by its data and not by its position, so entries can be
    // moved without changing the default.
    m_playRate->setCurrentIndex(m_playRate->findData(-1));
    AddCommandButton(this, router, ID_MOVIE_PLAY);
    addSeparator();

    m_audio = new CCheckComboBox(this);
    m_audio->SetImageList(AudioChannelImages());
    m_audio->Create(LoadQString(IDS_AUDIO_CAPTION), tr("(None)"), QString(), ID_AUDIO_COMBO);
    m_audio->setFixedWidth(kAudioWidth);
    // AddCommandWidget binds the enabled state but connects no signal of the widget, so running
    // the command on a choice needs the connection below.
    AddCommandWidget(this, router, ID_AUDIO_COMBO, m_audio);
    // The click comes when the drop-down closes, with the choice made.
    connect(m_audio, &CCheckComboBox::clicked, &router, [&router] { router.Execute(ID_AUDIO_COMBO); });
    AddAudioRoot(m_audio);
}

void CVideoToolBar::AddAudioRoot(CCheckComboBox* combo)
{
    // The entry must be added before CheckAll, or the root would not be among the entries it
    // checks.
    combo->AddString(tr("Audio Channels"), -1, 0);
    combo->CheckAll(true);
}
