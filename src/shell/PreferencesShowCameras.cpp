/*
 * Shows the cameras of the connected site as a list of ticks and stores the codes of the unticked
 * ones under the customer and site. OnInitDialog fills m_shown in step with the list rows, so a
 * row number finds the same camera in m_cameraCodes and m_shown. OnCheckChange copies a new tick
 * into m_shown, and OnApply turns m_shown back into codes.
 */
#include "shell/PreferencesShowCameras.h"
#include "controls/ControlBitmaps.h"

#include "controls/CheckList.h"
#include "framework/TextCodec.h"
#include "framework/WindowMessage.h"
#include "shell/FrameServices.h"
#include "site/sitelist/SiteListData.h"
#include "site/settings/Registry.h"
#include "site/model/SystemData.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include <algorithm>

namespace {

constexpr int kCameraListId = 107;

} // namespace

CPreferencesShowCameras::CPreferencesShowCameras(IFrameServices& frame, QWidget* parent)
    : CPropertyPage(QStringLiteral("Show Cameras"), parent)
    , m_frame(frame)
    , m_customerEdit(new QLineEdit(this))
    , m_siteEdit(new QLineEdit(this))
    , m_list(new CCheckList(this))
{
    m_customerEdit->setReadOnly(true);
    m_siteEdit->setReadOnly(true);
    m_list->Create(QRect(120, 60, 400, 240), this, kCameraListId, IDB_CHECK, IDB_UNCHECK, IDB_MIDDLE_CHECK,
                   palette().color(QPalette::Base));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Customer:"), this), 0, 0);
    grid->addWidget(m_customerEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Site:"), this), 1, 0);
    grid->addWidget(m_siteEdit, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Cameras:"), this), 2, 0, Qt::AlignTop);
    grid->addWidget(m_list, 2, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);

    auto* messages = new CMessageMap(this);
    messages->On(CCheckList::SelChangeMessage(), [this](WPARAM, LPARAM) {
        OnCheckChange();
        return 0;
    });
}

void CPreferencesShowCameras::OnInitDialog()
{
    // Without a connection the texts and the list stay empty, so there is no row to tick and
    // OnApply has nothing to write.
    if (m_frame.IsConnected()) {
        const CSiteListData& sites = m_frame.SiteList();
        const int current = sites.GetCurrentSite();
        sites.GetCustomer(current, m_customer);
        sites.GetSite(current, m_site);
        if (CSystemData* system = m_frame.SystemData())
            system->GetCameraList(m_cameraNames, m_cameraCodes);
        std::vector<uint32_t> hidden;
        CRegistry().ReadHiddenCameras(m_customer, m_site, hidden);
        const QPalette colours = palette();
        // Stopping at the shorter of the two lists gives a row only to a camera that has both a
        // name and a code.
        for (size_t i = 0; i < m_cameraNames.size() && i < m_cameraCodes.size(); ++i) {
            // The settings hold the exceptions, so a camera whose code is not stored there starts
            // ticked.
            const bool shown = std::find(hidden.begin(), hidden.end(), m_cameraCodes[i]) == hidden.end();
            m_shown.push_back(shown);
            m_list->AddItem(FromCore(m_cameraNames[i]), nullptr, shown ? 1 : 0, -1,
                            colours.color(QPalette::ToolTipText), colours.color(QPalette::HighlightedText),
                            colours.color(QPalette::Highlight));
        }
    }
    m_customerEdit->setText(FromCore(m_customer));
    m_siteEdit->setText(FromCore(m_site));
}

void CPreferencesShowCameras::OnCheckChange()
{
    const int selected = m_list->GetCurSel();
    if (selected < 0)
        return;
    const auto index = static_cast<size_t>(selected);
    if (m_shown.size() <= index)
        m_shown.resize(index + 1, false);
    // Only state 1 counts as ticked. Comparing with m_shown keeps a change of selection that
    // leaves the tick alone from marking the page changed.
    const bool ticked = m_list->GetCheck(selected) == 1;
    if (m_shown[index] != ticked) {
        m_shown[index] = ticked;
        m_changed = true;
        SetModified();
    }
}

bool CPreferencesShowCameras::OnApply()
{
    if (!m_changed)
        return true;
    m_changed = false;
    std::vector<uint32_t> hidden;
    // With codes 5, 6 and 7 and m_shown true, false, true, only 6 is written. A code without an
    // entry in m_shown is not taken as hidden.
    for (size_t i = 0; i < m_cameraCodes.size(); ++i)
        if (i < m_shown.size() && !m_shown[i])
            hidden.push_back(m_cameraCodes[i]);
    CRegistry().WriteHiddenCameras(m_customer, m_site, hidden);
    return true;
}
