/*
 * Shows a battery voltage that is refreshed by a timer while the dialog is open. DoModal starts
 * the timer, OnTimer queries the unit and writes the result, and OnOK leaves a request in
 * m_closeRequested for the next tick to carry out. m_inTimer keeps ticks from nesting.
 */
#include "config/BatteryLevel.h"

#include "framework/WindowTimers.h"
#include "protocol/CommandProcessor.h"
#include "shell/FrameServices.h"
#include "site/model/SystemData.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

CBatteryLevel::CBatteryLevel(IFrameServices& frame, QWidget* parent)
    : QDialog(parent)
    , m_frame(frame)
    , m_voltage(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_timers(new CWindowTimers(this, [this](unsigned id) { OnTimer(id); }))
{
    setObjectName("batteryLevel");
    setWindowTitle(QStringLiteral("Battery Level"));
    m_voltage->setReadOnly(true);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Battery Voltage:"), this));
    row->addWidget(m_voltage);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_ok, 0, Qt::AlignRight);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &CBatteryLevel::OnOK);
}

int CBatteryLevel::DoModal()
{
    // Started before exec, which blocks until the dialog closes. The box stays empty until the
    // first tick, about one second later.
    m_timers->SetTimer(kPollTimer, kPollMs);
    return exec();
}

void CBatteryLevel::OnOK()
{
    // Without a running timer no tick would come to honour a close request, so the dialog closes
    // at once.
    if (!m_timers->IsRunning(kPollTimer)) {
        accept();
        return;
    }
    m_ok->setEnabled(false);
    m_closeRequested = true;
}

void CBatteryLevel::OnTimer(unsigned id)
{
    // A tick that arrives while a query is still under way is dropped instead of starting a second
    // query inside the first.
    if (id != kPollTimer || m_inTimer)
        return;
    m_inTimer = true;
    if (m_closeRequested) {
        m_timers->KillTimer(kPollTimer);
        m_inTimer = false;
        accept();
        return;
    }
    CSystemData* system = m_frame.SystemData();
    if (CCommandProcessor* unit = system ? system->GetCommandProcessor(0) : nullptr) {
        double volts = 0;
        // A failed query, the exact value -1.0 and a real voltage each get their own text; 12.5
        // shows as "12.50 volts". Without a unit the text stays as it was.
        if (!unit->GetBatteryLevel(volts)) {
            m_voltage->setText(QStringLiteral("(Error)"));
        } else if (volts == -1.0) {
            m_voltage->setText(QStringLiteral("Not Installed"));
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "%.2lf volts", volts);
            m_voltage->setText(QString::fromLatin1(text));
        }
    }
    m_inTimer = false;
}
