/*
 * Sends one command to one device outside the schedule. The chosen device's type decides which
 * commands are offered, and the chosen command decides whether a duration applies and whether
 * sending is possible. m_choices runs parallel to the device combo: entry n belongs to record n,
 * so FillDevices refills both together. Sending works on a copy of that record, which leaves Save
 * with nothing to write.
 */
#include "automation/AutoImmediateCmd.h"

#include "automation/AutoTexts.h"
#include "config/PageControls.h"
#include "config/UnitChoice.h"
#include "framework/MessageBox.h"
#include "framework/TextCodec.h"
#include "site/automation/AutoDeviceData.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Chooses again the entry with the text (compared with case), or none.
void ChooseText(QComboBox* combo, const QString& text)
{
    // An empty text means nothing was chosen, so it is not searched for. A text no longer in the
    // list also gives -1, and of two equal texts the first is taken.
    combo->setCurrentIndex(text.isEmpty() ? -1 : combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace

CAutoImmediateCmd::CAutoImmediateCmd(CMainFrame& frame, QWidget* parent)
    : CAutoBase(152, QStringLiteral("Immediate Command"), frame, parent)
    , m_commandLabel(new QLabel(QStringLiteral("Command:"), this))
    , m_durationLabel(new QLabel(QStringLiteral("Duration (hh:mm):"), this))
    , m_device(new QComboBox(this))
    , m_command(new QComboBox(this))
    , m_duration(new QTimeEdit(this))
    , m_send(new QPushButton(QStringLiteral("Send Command"), this))
{
    m_device->setObjectName("device");
    m_command->setObjectName("command");
    m_duration->setObjectName("duration");
    m_send->setObjectName("send");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Device:"), m_device);
    form->addRow(m_commandLabel, m_command);
    form->addRow(m_durationLabel, m_duration);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_send, 0, Qt::AlignLeft);
    layout->addStretch();
    // currentIndexChanged also fires when code changes the combo, which is why the fill methods
    // block it.
    connect(m_device, &QComboBox::currentIndexChanged, this, [this] { OnDeviceChange(); });
    connect(m_command, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    connect(m_send, &QPushButton::clicked, this, [this] { OnSendCommand(); });
}

void CAutoImmediateCmd::OnInitialUpdate()
{
    m_duration->setDisplayFormat(QStringLiteral("HH:mm"));
    // The upper limit keeps the hour at 0, so the page offers 0 to 59 minutes and starts at one.
    m_duration->setTimeRange(QTime(0, 0, 0), QTime(0, 59, 59));
    m_duration->setTime(QTime(0, 1));
    FillDevices();
    UpdateControls();
}

bool CAutoImmediateCmd::Save()
{
    Failures().clear();
    SetModified(false);
    // True lets the automation view's save go on to the next page.
    return true;
}

void CAutoImmediateCmd::FillDevices()
{
    // The choice is kept by name, since a device's index may differ after the refill.
    const QString chosen = m_device->currentText();
    // Adding the first item selects it. Unblocked, that would run FillCommands before m_choices
    // holds the record it indexes.
    const QSignalBlocker quiet(m_device);
    m_device->clear();
    m_choices.clear();
    if (Devices()) {
        SAutoDeviceData record;
        for (int i = 0; Devices()->GetRecord(i, record); ++i)
            if (record.IsDevice()) {
                m_device->addItem(FromCore(record.name), i);
                m_choices.push_back(record);
            }
        Devices()->SetChanged(false);
    }
    ChooseText(m_device, chosen);
    // The signals were blocked, so the commands and enabled states are brought up to date by hand.
    OnDeviceChange();
}

void CAutoImmediateCmd::OnDeviceChange()
{
    FillCommands();
    UpdateControls();
}

void CAutoImmediateCmd::FillCommands()
{
    // A command stays chosen across a device change if the new type offers it too; otherwise none
    // is chosen.
    const QString chosen = m_command->currentText();
    // With its signals blocked the combo does not trigger UpdateControls, so the caller has to run
    // it afterwards, as OnDeviceChange does.
    const QSignalBlocker quiet(m_command);
    const int device = m_device->currentIndex();
    FillChoices(m_command, CommandChoices(device >= 0 ? m_choices[static_cast<size_t>(device)].type : -1));
    ChooseText(m_command, chosen);
}

void CAutoImmediateCmd::UpdateControls()
{
    const bool device = m_device->currentIndex() >= 0;
    const int command = SelectedData(m_command, -1);
    // Only the two forced commands take a duration; for others the field is disabled.
    const bool forced = command == SAutoDeviceData::kForceOn || command == SAutoDeviceData::kForceOff;
    m_commandLabel->setEnabled(device);
    m_command->setEnabled(device);
    m_durationLabel->setEnabled(device && forced);
    m_duration->setEnabled(device && forced);
    m_send->setEnabled(device && command >= 0);
}

void CAutoImmediateCmd::OnSendCommand()
{
    const int command = SelectedData(m_command, -1);
    // Checked again because the method is public and can be called without the button.
    if (m_device->currentIndex() < 0 || command < 0 || !Devices())
        return;
    // The command goes to the device as the list was filled, the one shown.
    SAutoDeviceData record = m_choices[static_cast<size_t>(m_device->currentIndex())];
    // The duration is stored as the digits hhmm: 0:45 gives 0 * 100 + 45 = 45. Other commands keep
    // the duration of the record.
    if (command == SAutoDeviceData::kForceOn || command == SAutoDeviceData::kForceOff)
        record.duration = m_duration->time().hour() * 100 + m_duration->time().minute();
    // record is a copy, so the new command and name do not reach m_choices.
    record.command = command;
    record.name = "Immediate Command";
    std::string why;
    if (Devices()->WriteImmediate(record, why)) {
        // The unit is looked up only to name it in the message.
        const int unit = Devices()->Transport().FindUnit(record.address);
        ShowMessageBox(this,
                       QStringLiteral("The command has been sent to %1.")
                           .arg(FromCore(UnitDisplayName(SiteList(), SiteIndex(), unit))),
                       QStringLiteral("Immediate Command"), MessageButtons::Ok, MessageIcon::Information);
    } else {
        ShowMessageBox(this, QStringLiteral("The command could not be sent:\r\n%1").arg(FromCore(why)),
                       QStringLiteral("Immediate Command"), MessageButtons::Ok, MessageIcon::Warning);
    }
}
