/*
 * Edits picture settings held in two maps under one key: m_current has the values to display,
 * m_pending those still to be sent. LoadValues fills the first from CSystemData, then a choice in
 * one list runs down the chain of unit, card, channel and camera, where OnCameraChange sets the
 * sliders. Releasing a slider writes to both maps and sends nothing itself. The timer does the
 * sending, so a slow or refusing unit is met in OnTimer and not in the slider's handler.
 */
#include "config/ImageSettingsDlg.h"

#include "config/PageControls.h"
#include "config/UnitChoice.h"
#include "framework/CommandIds.h"
#include "framework/MessageBox.h"
#include "framework/TextCodec.h"
#include "framework/WindowTimers.h"
#include "platform/Semaphore.h"
#include "platform/Tick.h"
#include "protocol/CommandProcessor.h"
#include "shell/KelmViewApp.h"
#include "shell/MainFrame.h"
#include "shell/PasswordListData.h"
#include "site/sitelist/SiteListData.h"
#include "site/model/SystemData.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint32_t kImageSettingsCommand = 0x11;
// Both name arrays are indexed by ESetting, so their order must follow the enum.
constexpr const char* kCaptions[] = {"Quality", "Brightness", "Contrast", "Saturation", "Hue"};
constexpr const char* kSettingNames[] = {"quality", "brightness", "contrast", "saturation", "hue"};

// Tries the program-wide semaphore without waiting; a worker holding it
// makes the timer skip its tick.
class CProgramSemaphoreTry {
public:
    // Lock(0) gives up at once when the semaphore is taken. Without an application object there is
    // nothing to lock, and the try counts as held.
    CProgramSemaphoreTry()
        : m_semaphore(CKelmViewApp::Instance() ? &CKelmViewApp::Instance()->ProgramSemaphore() : nullptr)
        , m_held(!m_semaphore || m_semaphore->Lock(0))
    {
    }
    ~CProgramSemaphoreTry()
    {
        if (m_semaphore && m_held)
            m_semaphore->Unlock();
    }
    CProgramSemaphoreTry(const CProgramSemaphoreTry&) = delete;
    CProgramSemaphoreTry& operator=(const CProgramSemaphoreTry&) = delete;
    bool Held() const { return m_held; }

private:
    // Must stay declared before m_held, whose initializer reads it; members are initialized in the
    // order of declaration.
    CSemaphore* m_semaphore;
    bool m_held;
};

} // namespace

// Mirrors a position into a value: position 0 of Brightness gives |0 - 255| + 0 = 255, and
// position 20 of Quality gives |20 - 96| + 1 = 77. From Minimum to Maximum the mapping is its own
// inverse, which is why PositionOf has the same formula; outside that range the two no longer undo
// one another.
int CImageSettingsDlg::ValueOf(ESetting setting, int position)
{
    return std::abs(position - Maximum(setting)) + Minimum(setting);
}

int CImageSettingsDlg::PositionOf(ESetting setting, int value)
{
    return std::abs(value - Maximum(setting)) + Minimum(setting);
}

CImageSettingsDlg::CImageSettingsDlg(CMainFrame& frame, QWidget* parent)
    : QDialog(parent)
    , m_frame(frame)
    , m_siteList(frame.SiteList())
    , m_system(frame.SystemData())
    , m_siteIndex(frame.SiteList().GetCurrentSite())
    , m_mayEdit((frame.Rights() & RIGHT_EDIT_CONFIGURATION) != 0)
    , m_savedDisplayMode(frame.DisplayMode())
    , m_unitList(new QComboBox(this))
    , m_cardList(new QComboBox(this))
    , m_channelList(new QComboBox(this))
    , m_cameraList(new QComboBox(this))
    , m_refusal(new QLabel(this))
    , m_commit(new QPushButton(QStringLiteral("Commit to Flash"), this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_timers(new CWindowTimers(this, [this](unsigned id) { OnTimer(id); }))
{
    setObjectName("imageSettings");
    setWindowTitle(QStringLiteral("Image Settings"));
    m_frame.GetSelectedCamera(m_savedCamera);
    m_frame.SetDisplayMode(ID_SINGLE_CAM);
    // -1 means that no value has been shown for the setting yet; OnSliderReleased tests for it.
    m_last.fill(-1);

    auto* lists = new QGridLayout;
    int row = 0;
    for (auto [label, combo] : {std::pair{"Unit:", m_unitList}, std::pair{"Card:", m_cardList},
                                std::pair{"Channel:", m_channelList}, std::pair{"Camera:", m_cameraList}}) {
        lists->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        lists->addWidget(combo, row++, 1);
    }
    auto* sliders = new QHBoxLayout;
    for (int i = 0; i < SettingCount; ++i) {
        const auto setting = static_cast<ESetting>(i);
        auto* column = new QVBoxLayout;
        auto* slider = new QSlider(Qt::Vertical, this);
        // Position 0 at the top, as the values are mapped.
        slider->setInvertedAppearance(true);
        slider->setInvertedControls(true);
        slider->setRange(Minimum(setting), Maximum(setting));
        // An eighth of the range: 96 / 8 = 12 for Quality, 256 / 8 = 32 for the others.
        slider->setPageStep((Maximum(setting) - Minimum(setting) + 1) / 8);
        slider->setEnabled(false);
        auto* box = new QLineEdit(this);
        box->setReadOnly(true);
        box->setMaximumWidth(60);
        m_sliders[static_cast<size_t>(i)] = slider;
        m_boxes[static_cast<size_t>(i)] = box;
        column->addWidget(new QLabel(QString::fromLatin1(kCaptions[i]), this), 0, Qt::AlignHCenter);
        column->addWidget(slider, 1, Qt::AlignHCenter);
        column->addWidget(box, 0, Qt::AlignHCenter);
        sliders->addLayout(column);
        // Reacts to the release and not to the values passed on the way, so a drag yields one
        // pending value.
        connect(slider, &QSlider::sliderReleased, this, [this, setting] { OnSliderReleased(setting); });
    }
    auto* cameras = new QGridLayout;
    cameras->addWidget(new QLabel(QStringLiteral("Camera"), this), 0, 0);
    cameras->addWidget(new QLabel(QStringLiteral("Size (KB)"), this), 0, 1);
    for (int i = 0; i < kCameraRows; ++i) {
        m_names[static_cast<size_t>(i)] = new QLabel(this);
        m_sizes[static_cast<size_t>(i)] = new QLabel(this);
        cameras->addWidget(m_names[static_cast<size_t>(i)], i + 1, 0);
        cameras->addWidget(m_sizes[static_cast<size_t>(i)], i + 1, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_commit);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    m_refusal->setWordWrap(true);
    m_refusal->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(sliders);
    layout->addLayout(cameras);
    layout->addWidget(m_refusal);
    layout->addLayout(buttons);
    m_ok->setDefault(true);
    // The buttons were made first; Tab reaches them after the sliders.
    setTabOrder(m_boxes.back(), m_commit);
    setTabOrder(m_commit, m_ok);

    // activated comes from the user's choice and not from setCurrentIndex, so code that fills a
    // list has to call the next handler itself.
    connect(m_unitList, &QComboBox::activated, this, [this] { OnUnitChange(); });
    connect(m_cardList, &QComboBox::activated, this, [this] { OnCardChange(); });
    connect(m_channelList, &QComboBox::activated, this, [this] { OnChannelChange(); });
    connect(m_cameraList, &QComboBox::activated, this, [this] { OnCameraChange(); });
    connect(m_commit, &QPushButton::clicked, this, &CImageSettingsDlg::OnCommitToFlash);
    connect(m_ok, &QPushButton::clicked, this, &CImageSettingsDlg::OnOK);

    // LoadValues must come first, because FillUnits runs the whole chain down to OnCameraChange,
    // which reads m_current and m_rememberedCamera.
    LoadValues();
    FillUnits();
    m_timers->SetTimer(kSendTimer, kSendMs);
}

CImageSettingsDlg::~CImageSettingsDlg()
{
    // Ends the ticks while the maps and flags OnTimer uses still exist; members are destroyed
    // right after this body.
    m_timers->KillTimer(kSendTimer);
}

int CImageSettingsDlg::DoModal()
{
    return exec();
}

// Reads the settings of every unit up front, so a later change of selection finds them in
// m_current. Values are taken for kCameraRows cameras per channel, whatever the channel's camera
// count.
void CImageSettingsDlg::LoadValues()
{
    m_current.clear();
    m_pending.clear();
    if (!m_system)
        return;
    const int units = m_system->GetUnitCount();
    m_rememberedCamera.assign(static_cast<size_t>(units), 0);
    for (int unit = 0; unit < units; ++unit) {
        for (int card = 1; card <= m_system->GetCardCount(unit); ++card)
            for (int channel = 1; channel <= m_system->GetChannelCount(unit, card); ++channel) {
                m_current[{Quality, unit, card, channel, 0}] = m_system->GetQuality(unit, card, channel);
                for (int camera = 1; camera <= kCameraRows; ++camera) {
                    m_current[{Brightness, unit, card, channel, camera}] =
                        m_system->GetBrightness(unit, card, channel, camera);
                    m_current[{Contrast, unit, card, channel, camera}] =
                        m_system->GetContrast(unit, card, channel, camera);
                    m_current[{Saturation, unit, card, channel, camera}] =
                        m_system->GetSaturation(unit, card, channel, camera);
                    m_current[{Hue, unit, card, channel, camera}] = m_system->GetHue(unit, card, channel, camera);
                }
            }
        // The settings go over a second client of their own, so that live
        // images keep the first; without it the first client serves.
        if (!m_system->OpenSettingsProcessor(unit))
            if (CCommandProcessor* client = m_system->GetCommandProcessor(unit))
                client->GetCommandVersion(kImageSettingsCommand);
    }
}

void CImageSettingsDlg::FillUnits()
{
    FillUnitList(m_unitList, m_siteList, m_siteIndex);
    OnUnitChange();
}

// Refills the card list and passes on to OnCardChange. With no unit, m_unit is -1 and the list
// stays empty, and the -1 runs on through m_card, m_channel and m_camera, which tells the later
// methods there is nothing to act on.
void CImageSettingsDlg::OnUnitChange()
{
    m_unit = SelectedData(m_unitList, -1);
    const int cards = m_system && m_unit >= 0 ? m_system->GetCardCount(m_unit) : 0;
    std::vector<std::pair<QString, int>> entries;
    for (int card = 1; card <= cards; ++card)
        entries.emplace_back(QStringLiteral("Card %1").arg(card), card);
    FillChoices(m_cardList, std::move(entries));
    if (m_cardList->count() > 0)
        m_cardList->setCurrentIndex(0);
    m_cardList->setEnabled(cards > 1);
    OnCardChange();
}

void CImageSettingsDlg::OnCardChange()
{
    m_card = SelectedData(m_cardList, -1);
    const int channels = m_system && m_card > 0 ? m_system->GetChannelCount(m_unit, m_card) : 0;
    std::vector<std::pair<QString, int>> entries;
    for (int channel = 1; channel <= channels; ++channel)
        entries.emplace_back(QStringLiteral("Channel %1").arg(channel), channel);
    FillChoices(m_channelList, std::move(entries));
    if (m_channelList->count() > 0)
        m_channelList->setCurrentIndex(0);
    m_channelList->setEnabled(channels > 1);
    OnChannelChange();
}

// Lays out the camera rows and list, then decides whether the sliders can be used. A camera whose
// name can't be had is hidden and left out of the list, so position and camera number can differ:
// if camera 2 is missing, position 1 carries camera 3 as its data.
void CImageSettingsDlg::OnChannelChange()
{
    m_channel = SelectedData(m_channelList, -1);
    m_cameraList->clear();
    const int count = m_system && m_channel > 0 ? m_system->GetCameraCount(m_unit, m_card, m_channel) : 0;
    for (int i = 0; i < kCameraRows; ++i) {
        std::string name;
        const bool shown = i < count && m_system->GetCameraName(m_unit, m_card, m_channel, i + 1, name);
        QLabel* nameLabel = CameraName(i);
        QLabel* sizeLabel = CameraSize(i);
        nameLabel->setVisible(shown);
        sizeLabel->setVisible(shown);
        nameLabel->setEnabled(shown);
        sizeLabel->setEnabled(shown);
        if (shown) {
            nameLabel->setText(FromCore(name));
            // Empty until RefreshSizes next gets a size, so that one from the former channel is
            // not read as this camera's.
            sizeLabel->clear();
            m_cameraList->addItem(FromCore(name), i + 1);
        }
    }
    m_cameraList->setEnabled(m_cameraList->count() > 0);
    CCommandProcessor* client = m_system && m_unit >= 0 ? m_system->GetCommandProcessor(m_unit) : nullptr;
    const bool supported = client && client->GetCommandVersion(kImageSettingsCommand) > 0;
    for (QSlider* slider : m_sliders)
        slider->setEnabled(m_mayEdit && supported);
    // With m_unit at -1 the cast gives a huge number, so the size test fails and 0 is used.
    const size_t unit = static_cast<size_t>(m_unit);
    const int remembered = unit < m_rememberedCamera.size() ? m_rememberedCamera[unit] : 0;
    // The position is remembered per unit and not per channel, so it may be past the end here:
    // position 3 in a channel of two cameras falls back to 0, and an empty list gets -1.
    m_cameraList->setCurrentIndex(remembered < m_cameraList->count() ? remembered : (m_cameraList->count() ? 0 : -1));
    OnCameraChange();
}

// Quality belongs to the channel, so the cameras of a channel share one entry for it in both maps.
CImageSettingsDlg::CKey CImageSettingsDlg::KeyOf(ESetting setting) const
{
    return {setting, m_unit, m_card, m_channel, setting == Quality ? 0 : m_camera};
}

void CImageSettingsDlg::OnCameraChange()
{
    m_camera = SelectedData(m_cameraList, -1);
    if (m_camera < 0)
        return;
    const size_t unit = static_cast<size_t>(m_unit);
    if (unit < m_rememberedCamera.size())
        m_rememberedCamera[unit] = m_cameraList->currentIndex();
    std::string name;
    // m_system needs no test here: the camera list has entries only when it is set.
    m_system->GetCameraName(m_unit, m_card, m_channel, m_camera, name);
    m_frame.SelectCamera(name);
    for (int i = 0; i < SettingCount; ++i) {
        const auto setting = static_cast<ESetting>(i);
        const auto found = m_current.find(KeyOf(setting));
        const int value = found == m_current.end() ? 0 : found->second;
        QSlider* slider = Slider(setting);
        const QSignalBlocker blocker(slider);
        slider->setValue(PositionOf(setting, value));
        ValueBox(setting)->setText(QString::number(value));
        // The value shown is the one a release compares with, so the first
        // move after a camera choice is sent like any other.
        m_last[static_cast<size_t>(i)] = value;
    }
}

// Queues the new value for the timer. With 128 shown for Brightness, a release at position 100
// gives |100 - 255| = 155, which differs from m_last and goes into both maps.
void CImageSettingsDlg::OnSliderReleased(ESetting setting)
{
    if (m_camera < 0)
        return;
    const int value = ValueOf(setting, Slider(setting)->value());
    int& last = m_last[static_cast<size_t>(setting)];
    if (last == -1) {
        last = value;
        return;
    }
    if (value == last)
        return;
    // Replaces a value still waiting under the same key, so the newest is sent; its refusal count
    // starts again at 0, which makes it due at the next pass.
    m_pending[KeyOf(setting)] = SPending{value, 0, 0};
    // Stored before the unit has accepted it, so coming back to this camera shows the value
    // chosen.
    m_current[KeyOf(setting)] = value;
    last = value;
    ValueBox(setting)->setText(QString::number(value));
}

void CImageSettingsDlg::OnTimer(unsigned id)
{
    // m_inTimer drops a tick that arrives while a pass is still under way, as can happen if a call
    // inside it processes events; SendPending would otherwise be entered again while it walks
    // m_pending.
    if (id != kSendTimer || m_inTimer)
        return;
    const CProgramSemaphoreTry semaphore;
    if (!semaphore.Held())
        return;
    m_inTimer = true;
    SendPending();
    // The flag makes the first pass refresh at once, as m_lastSizeRefresh holds no real tick
    // before that.
    if (!m_sizesShown || TicksSince(m_lastSizeRefresh) > kSizeRefreshMs) {
        m_sizesShown = true;
        m_lastSizeRefresh = GetTickCount();
        RefreshSizes();
    }
    m_inTimer = false;
}

// Tries the entries that are due: an accepted one is erased, a refused one stays with a later
// notBefore. The note shows the last refusal of the pass and remains up until nothing is pending.
void CImageSettingsDlg::SendPending()
{
    if (!m_system)
        return;
    QString refused;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        SPending& pending = it->second;
        // The signed difference survives the wrap of the tick count: with notBefore at 100 and the
        // count at 2^32 - 16 it is -116, so 116 ms are left to wait. A plain comparison would call
        // the entry due.
        if (pending.refusals > 0 && static_cast<int32_t>(GetTickCount() - pending.notBefore) < 0) {
            ++it;
            continue;
        }
        const auto [setting, unit, card, channel, camera] = it->first;
        bool sent = false;
        switch (setting) {
        case Quality:
            sent = m_system->SetQuality(unit, card, channel, pending.value);
            break;
        case Brightness:
            sent = m_system->SetBrightness(unit, card, channel, camera, pending.value);
            break;
        case Contrast:
            sent = m_system->SetContrast(unit, card, channel, camera, pending.value);
            break;
        case Saturation:
            sent = m_system->SetSaturation(unit, card, channel, camera, pending.value);
            break;
        default:
            sent = m_system->SetHue(unit, card, channel, camera, pending.value);
            break;
        }
        if (sent) {
            it = m_pending.erase(it);
            continue;
        }
        // Refused: wait longer before each further try, and say so.
        const uint32_t wait = std::min(kLongestRetryMs, kFirstRetryMs << std::min(pending.refusals, 4));
        // The wait above uses the count before this refusal: 500 ms after the first, then 1000,
        // 2000, 4000 and 8000, where the shift stops at 4.
        ++pending.refusals;
        pending.notBefore = GetTickCount() + wait;
        std::string where;
        if (setting == Quality)
            where = "card " + std::to_string(card) + " channel " + std::to_string(channel);
        else
            m_system->GetCameraName(unit, card, channel, camera, where);
        refused = QStringLiteral("%1 refused the %2 of %3; it is tried again.")
                      .arg(FromCore(UnitDisplayName(m_siteList, m_siteIndex, unit)),
                           QString::fromLatin1(kSettingNames[setting]), FromCore(where));
        ++it;
    }
    if (!refused.isEmpty()) {
        m_refusal->setText(refused);
        m_refusal->show();
    } else if (m_pending.empty() && m_refusal->isVisible()) {
        m_refusal->clear();
        m_refusal->hide();
    }
}

// Asks the selected unit for the size of the live image file behind each row. A row whose file
// name or size can't be had keeps its former text.
void CImageSettingsDlg::RefreshSizes()
{
    CCommandProcessor* client = m_system && m_unit >= 0 ? m_system->GetCommandProcessor(m_unit) : nullptr;
    if (!client || m_card < 1 || m_channel < 1)
        return;
    const bool windowsCE = m_system->IsWindowsCE(m_unit);
    const std::string folder = windowsCE ? "\\Live" : "/home/ftp/kelm/live";
    const char separator = windowsCE ? '\\' : '/';
    for (int i = 0; i < kCameraRows; ++i) {
        std::string file;
        if (!m_system->GetCameraImageFile(m_unit, m_card, m_channel, i + 1, file))
            continue;
        uint64_t size = 0;
        // Rounded up to whole KB: 1 byte shows as 1, 2048 as 2 and 2049 as 3.
        if (client->GetFileSize(folder + separator + file, size))
            CameraSize(i)->setText(QStringLiteral("%1 KB").arg((size + 1023) / 1024));
    }
}

void CImageSettingsDlg::OnCommitToFlash()
{
    // The wait cursor covers the commit and is taken off before the message box, which would
    // otherwise appear with it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool committed = m_system && m_system->CommitToFlash();
    QApplication::restoreOverrideCursor();
    if (committed)
        ShowMessageBox(this, QStringLiteral("All data has beed committed to Flash on the system successfully."),
                       QStringLiteral("Commit Data"), MessageButtons::Ok, MessageIcon::Information);
    else
        ShowMessageBox(this, QStringLiteral("The commit process failed!"), QStringLiteral("Commit Data"),
                       MessageButtons::Ok, MessageIcon::Warning);
}

void CImageSettingsDlg::OnOK()
{
    m_frame.SetDisplayMode(m_savedDisplayMode);
    m_frame.SelectCamera(m_savedCamera);
    accept();
}
