/*
 * Edits camera settings through a chain of choices: a unit fills the card list, a card fills the
 * channel list, and a channel fills the remaining controls. Each edit is written to m_state as it
 * is made, so saving collects nothing from the controls. Text fields also report changes made by
 * the program, so the code writes to them under a CFilling and their handlers return while it is
 * set. Rate and duration are taken as typed and settled when the field is left. LayOut must come
 * before Connect, because it creates the step buttons.
 */
#include "config/ConfigCamera.h"

#include "config/PageControls.h"
#include "controls/SECMaskEditHex.h"
#include "framework/StringTable.h"
#include "framework/TextCodec.h"
#include "site/model/SystemData.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

// The four step buttons stay null until LayOut makes them, so neither Connect nor
// UpdateControlStates may run before it.
CConfigCamera::CConfigCamera(CMainFrame& frame, QWidget* parent)
    : CConfigBase(139, QStringLiteral("Camera"), frame, parent)
    , m_unit(new QComboBox(this))
    , m_card(new QComboBox(this))
    , m_channel(new QComboBox(this))
    , m_cameraCount(new QComboBox(this))
    , m_videoMode(new QComboBox(this))
    , m_hardwareDrop(MakeNumberEdit(this, 3))
    , m_softwareDrop(MakeNumberEdit(this, 3))
    , m_timing(new QComboBox(this))
    , m_rate(MakeNumberEdit(this, 5))
    , m_rateUp(nullptr)
    , m_rateDown(nullptr)
    , m_duration(MakeNumberEdit(this, 4))
    , m_durationUp(nullptr)
    , m_durationDown(nullptr)
{
    setObjectName("configCamera");
    // The labels are kept as members because UpdateControlStates hides them together with their
    // fields.
    for (int row = 0; row < kRows; ++row) {
        m_names[static_cast<size_t>(row)] = new QLineEdit(this);
        m_captions[static_cast<size_t>(row)] = new QLineEdit(this);
        m_nameLabels[static_cast<size_t>(row)] = new QLabel(QStringLiteral("Camera %1 Name").arg(row + 1), this);
        m_captionLabels[static_cast<size_t>(row)] = new QLabel(QStringLiteral("Camera %1 Caption").arg(row + 1), this);
    }
}

void CConfigCamera::OnInitialUpdate()
{
    CFilling filling(*this);
    LayOut();
    FillChoices(m_videoMode, {{LoadQString(IDS_PAL), 0}, {LoadQString(IDS_NTSC), 1}}, true);
    // The item data is the channel's seconds flag as a number: 1 for seconds, 0 for milliseconds.
    // ShowControls and the timing handler convert it in the same way.
    FillChoices(m_timing, {{LoadQString(IDS_SECONDS), 1}, {LoadQString(IDS_MILLISECONDS), 0}}, true);
    if (CSystemData* system = System())
        LoadCameraPage(*system, m_state);
    Connect();
    FillUnitCombo(m_unit);
    // Filling the unit list by program does not emit activated, so the chain of unit, card and
    // channel is started here.
    OnSelChangeUnit();
}

void CConfigCamera::LayOut()
{
    const SUpDown rate = MakeUpDown(this, m_rate);
    const SUpDown duration = MakeUpDown(this, m_duration);
    m_rateUp = rate.up;
    m_rateDown = rate.down;
    m_durationUp = duration.up;
    m_durationDown = duration.down;

    auto* grid = new QGridLayout(this);
    int line = 0;
    // Reads line by reference, so each ++line below moves the pairs that follow to the next grid
    // row.
    const auto addPair = [&](const char* label, QWidget* field, int column) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), line, column);
        grid->addWidget(field, line, column + 1);
    };
    addPair("Unit", m_unit, 0);
    addPair("Number Of Cameras", m_cameraCount, 2);
    ++line;
    addPair("Card", m_card, 0);
    addPair("Channel", m_channel, 2);
    ++line;
    for (int row = 0; row < kRows; ++row, ++line) {
        grid->addWidget(m_nameLabels[static_cast<size_t>(row)], line, 0);
        grid->addWidget(m_names[static_cast<size_t>(row)], line, 1);
        grid->addWidget(m_captionLabels[static_cast<size_t>(row)], line, 2);
        grid->addWidget(m_captions[static_cast<size_t>(row)], line, 3);
    }
    addPair("Video Mode", m_videoMode, 0);
    addPair("Capture Timing", m_timing, 2);
    ++line;
    addPair("Hardware Field Drop", m_hardwareDrop, 0);
    // The box, not the bare edit, goes into the grid, as it holds the edit with its step buttons.
    addPair("Capture Rate", rate.box, 2);
    ++line;
    addPair("Software Field Drop", m_softwareDrop, 0);
    addPair("Capture File Duration (Mins)", duration.box, 2);
    // The empty row below the last one takes the spare height and keeps the fields together at the
    // top. Of the spare width, the right-hand fields get two parts and the left-hand ones one.
    grid->setRowStretch(line + 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 2);

    // Names and captions alternate, so Tab goes through one camera before the next. The rows are
    // written out by index and have to be kept in step with kRows.
    SetTabOrder({m_unit,         m_card,        m_channel,  m_cameraCount, m_names[0],  m_captions[0],
                 m_names[1],     m_captions[1], m_names[2], m_captions[2], m_names[3],  m_captions[3],
                 m_names[4],     m_captions[4], m_names[5], m_captions[5], m_videoMode, m_hardwareDrop,
                 m_softwareDrop, m_timing,      m_rate,     m_duration});
}

void CConfigCamera::Connect()
{
    connect(m_unit, &QComboBox::activated, this, [this] { OnSelChangeUnit(); });
    connect(m_card, &QComboBox::activated, this, [this] { OnSelChangeCard(); });
    connect(m_channel, &QComboBox::activated, this, [this] { OnSelChangeChannel(); });
    for (int row = 0; row < kRows; ++row) {
        connect(m_names[static_cast<size_t>(row)], &QLineEdit::textChanged, this,
                [this, row] { OnNameChanged(row, false); });
        connect(m_captions[static_cast<size_t>(row)], &QLineEdit::textChanged, this,
                [this, row] { OnNameChanged(row, true); });
    }
    connect(m_cameraCount, &QComboBox::activated, this, [this] {
        // The count decides which rows can be edited, so the control states are updated as well; a
        // count that is not taken changes nothing.
        if (SetCameraCount(m_state, SelectedData(m_cameraCount, 0))) {
            UpdateControlStates();
            MarkModified();
        }
    });
    connect(m_videoMode, &QComboBox::activated, this, [this] {
        if (SCameraChannel* channel = m_state.Channel()) {
            // The present mode is the fallback, so a list without a selection leaves the channel
            // as it was.
            channel->videoMode = SelectedData(m_videoMode, channel->videoMode);
            MarkModified();
        }
    });
    for (SECMaskEditHex* edit : {m_hardwareDrop, m_softwareDrop, m_rate, m_duration})
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { OnNumberChanged(edit); });
    // While typing, OnNumberChanged stores the rate as it stands, half-typed values included.
    // Leaving the field lets LeaveCaptureRate settle it, and the text is rewritten only when that
    // reports true.
    connect(m_rate, &QLineEdit::editingFinished, this, [this] {
        if (LeaveCaptureRate(m_state))
            ShowRate();
    });
    const auto stepRate = [this](int step) {
        StepCaptureRate(m_state, step);
        ShowRate();
        MarkModified();
    };
    connect(m_rateUp, &QToolButton::clicked, this, [stepRate] { stepRate(1); });
    connect(m_rateDown, &QToolButton::clicked, this, [stepRate] { stepRate(-1); });
    connect(m_timing, &QComboBox::activated, this, [this] {
        if (!m_state.Channel())
            return;
        // The rate is shown again after the timing is set, so that the field agrees with whatever
        // the state now holds.
        SetCaptureTiming(m_state, SelectedData(m_timing, 1) != 0);
        ShowRate();
        MarkModified();
    });
    connect(m_duration, &QLineEdit::editingFinished, this, [this] {
        // The typed number is kept so that it can be compared with the stored duration afterwards;
        // the field is rewritten only where the two differ.
        const int typed = EditNumber(m_duration);
        LeaveFileDuration(m_state, typed);
        if (m_state.Unit() && m_state.Unit()->fileDuration != typed)
            ShowDuration();
    });
    const auto stepDuration = [this](int step) {
        // The duration belongs to the unit, so this checks for a unit, where the timing handler
        // checks for a channel.
        if (!m_state.Unit())
            return;
        StepFileDuration(m_state, step);
        ShowDuration();
        MarkModified();
    };
    connect(m_durationUp, &QToolButton::clicked, this, [stepDuration] { stepDuration(1); });
    connect(m_durationDown, &QToolButton::clicked, this, [stepDuration] { stepDuration(-1); });
}

void CConfigCamera::OnSelChangeUnit()
{
    SelectCameraUnit(m_state, SelectedUnit(m_unit));
    const SCameraUnit* unit = m_state.Unit();
    {
        // The block ends the filling before the next step of the chain, and OnSelChangeCard opens
        // its own for the list it fills.
        CFilling filling(*this);
        m_card->clear();
        if (unit) {
            FillNumbers(m_card, static_cast<int>(unit->cards.size()));
            m_card->setCurrentIndex(m_card->count() > 0 ? 0 : -1);
        }
        m_card->setEnabled(m_card->count() > 1);
    }
    // Always goes on to the card, even when the list is empty, so that the controls of the former
    // unit do not keep their values.
    OnSelChangeCard();
}

void CConfigCamera::OnSelChangeCard()
{
    // The state counts cards from 1 and the list from 0: the second entry has index 1, is selected
    // as card 2 and is found below at cards[1].
    SelectCameraCard(m_state, m_card->currentIndex() + 1);
    const SCameraUnit* unit = m_state.Unit();
    {
        CFilling filling(*this);
        m_channel->clear();
        if (unit && m_state.card <= static_cast<int>(unit->cards.size())) {
            FillNumbers(m_channel, static_cast<int>(unit->cards[static_cast<size_t>(m_state.card) - 1].size()));
            m_channel->setCurrentIndex(m_channel->count() > 0 ? 0 : -1);
        }
        m_channel->setEnabled(m_channel->count() > 1);
    }
    OnSelChangeChannel();
}

void CConfigCamera::OnSelChangeChannel()
{
    // Channels are counted from 1 as well. The channel must be selected before the two calls
    // below, since both read it from the state.
    SelectCameraChannel(m_state, m_channel->currentIndex() + 1);
    ShowControls();
    UpdateControlStates();
}

// Writes the selected channel into the controls, or empties them when there is none. The filling
// matters here: without it, each setText would come back through OnNameChanged or OnNumberChanged
// and mark the page modified.
void CConfigCamera::ShowControls()
{
    CFilling filling(*this);
    const SCameraChannel* channel = m_state.Channel();
    for (int row = 0; row < kRows; ++row) {
        // Rows beyond the channel's slots are blanked, so no text of a formerly shown channel is
        // left in them.
        const bool shown = channel && row < channel->cameraSlots;
        m_names[static_cast<size_t>(row)]->setText(shown ? FromCore(channel->names[static_cast<size_t>(row)])
                                                         : QString());
        m_captions[static_cast<size_t>(row)]->setText(shown ? FromCore(channel->captions[static_cast<size_t>(row)])
                                                            : QString());
    }
    // Cleared ahead of the check for a channel, so that the list ends up empty when there is none.
    m_cameraCount->clear();
    if (!channel) {
        for (SECMaskEditHex* edit : {m_hardwareDrop, m_softwareDrop, m_rate, m_duration})
            ClearNumber(edit);
        m_videoMode->setCurrentIndex(-1);
        m_timing->setCurrentIndex(-1);
        return;
    }
    // A video mode that is not in the list leaves the selection as it was, while an unknown timing
    // or count clears it.
    SelectByData(m_videoMode, channel->videoMode, ENoMatch::KeepSelection);
    ShowNumber(m_hardwareDrop, channel->hardwareDrop);
    ShowNumber(m_softwareDrop, channel->softwareDrop);
    ShowRate();
    ShowDuration();
    SelectByData(m_timing, channel->seconds ? 1 : 0, ENoMatch::ClearSelection);
    // The list goes up to this channel's number of slots and has to be filled before the count can
    // be selected in it.
    FillNumbers(m_cameraCount, channel->cameraSlots);
    SelectByData(m_cameraCount, channel->count, ENoMatch::ClearSelection);
}

void CConfigCamera::ShowRate()
{
    // Needed although ShowControls is already filling: the step and timing handlers call this on
    // their own, and the new text would otherwise come back as an operator's edit.
    CFilling filling(*this);
    if (const SCameraChannel* channel = m_state.Channel())
        ShowNumber(m_rate, channel->rate);
}

void CConfigCamera::ShowDuration()
{
    CFilling filling(*this);
    // The duration is read from the unit, so every card and channel of that unit shows the same
    // value.
    if (const SCameraUnit* unit = m_state.Unit())
        ShowNumber(m_duration, unit->fileDuration);
}

// Sets which controls are visible and enabled from the selected unit and channel; it changes no
// values, so it may be called after any change of state.
void CConfigCamera::UpdateControlStates()
{
    m_unit->setEnabled(m_unit->count() > 1);
    const SCameraChannel* channel = m_state.Channel();
    for (int row = 0; row < kRows; ++row) {
        const size_t r = static_cast<size_t>(row);
        // Slots decide what is visible, the count what can be edited. With 4 slots and a count of
        // 2, rows 0 and 1 are editable, rows 2 and 3 are visible but disabled, and the rows from 4
        // on are hidden.
        const bool shown = channel && row < channel->cameraSlots;
        const bool enabled = shown && row < channel->count;
        for (QWidget* widget : {static_cast<QWidget*>(m_names[r]), static_cast<QWidget*>(m_nameLabels[r]),
                                static_cast<QWidget*>(m_captions[r]), static_cast<QWidget*>(m_captionLabels[r])})
            widget->setVisible(shown);
        m_names[r]->setEnabled(enabled);
        m_captions[r]->setEnabled(enabled);
    }
    const SCameraUnit* unit = m_state.Unit();
    // The video mode needs more than a channel: the unit must have the setting at all.
    m_videoMode->setEnabled(channel && unit && unit->hasVideoMode);
    for (QWidget* widget :
         {static_cast<QWidget*>(m_cameraCount), static_cast<QWidget*>(m_hardwareDrop),
          static_cast<QWidget*>(m_softwareDrop), static_cast<QWidget*>(m_timing), static_cast<QWidget*>(m_rate),
          static_cast<QWidget*>(m_duration), static_cast<QWidget*>(m_rateUp), static_cast<QWidget*>(m_rateDown),
          static_cast<QWidget*>(m_durationUp), static_cast<QWidget*>(m_durationDown)})
        widget->setEnabled(channel != nullptr);
}

void CConfigCamera::OnNameChanged(int row, bool caption)
{
    SCameraChannel* channel = m_state.Channel();
    // Ignores text set by the program and rows for which the channel has no slot; the row check
    // also keeps the index below within the slots.
    if (IsFilling() || !channel || row >= channel->cameraSlots)
        return;
    // One handler serves both columns: caption picks the target list here and the matching edit in
    // the next statement.
    std::vector<std::string>& texts = caption ? channel->captions : channel->names;
    texts[static_cast<size_t>(row)] = ToCore((caption ? m_captions : m_names)[static_cast<size_t>(row)]->text());
    MarkModified();
}

void CConfigCamera::OnNumberChanged(SECMaskEditHex* edit)
{
    SCameraChannel* channel = m_state.Channel();
    if (IsFilling() || !channel)
        return;
    const int value = EditNumber(edit);
    // The edit that changed tells which value to store; the first three belong to the channel, the
    // duration to the whole unit.
    if (edit == m_hardwareDrop)
        channel->hardwareDrop = value;
    else if (edit == m_softwareDrop)
        channel->softwareDrop = value;
    else if (edit == m_rate)
        channel->rate = value;
    else
        m_state.Unit()->fileDuration = value;
    MarkModified();
}

bool CConfigCamera::SaveData()
{
    ClearSaveFailures();
    // Selects the shown unit afresh, which also takes the page back to its first card and channel,
    // even if the save then fails.
    OnSelChangeUnit();
    CSystemData* system = System();
    // Without a site model this fails with an empty failure list, as there was no unit to send to.
    // In either case the page stays modified.
    if (!system || !SaveCameraPage(*system, m_state, Failures()))
        return false;
    SetModified(false);
    return true;
}
