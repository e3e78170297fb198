/*
 * A test calls Open, which runs Connect, then InstallLists, then pushes the automation form and
 * keeps the pointer to it. Connect fills the site list from the simulated units' endpoints before
 * the system creates its units, and attaches the file servers last, once the frame has its comms.
 * The accessors go through the frame to the system data, and the page lookup goes through the
 * stored view, so they need those steps to have succeeded.
 */
#pragma once

// A logged-on frame connected to a site of simulated units at 10.0.0.1,
// 10.0.0.2, ... (their command ports on loopback), each unit's files served
// by its own FTP and cgi servers, and the first unit's automation lists
// installed, with the automation view as the frame's form 156.
#include "shell/FrameFixture.h"

#include "automation/AutoBase.h"
#include "automation/AutoForms.h"
#include "automation/AutoMain.h"
#include "framework/CommandIds.h"
#include "site/automation/AutoDeviceData.h"
#include "site/automation/AutoPortData.h"
#include "site/model/SystemData.h"
#include "support/SimSite.h"
#include "support/UnitFileServers.h"
#include "support_gui/ModalDriver.h"
#include "support_gui/ScriptedMessageBoxes.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

#include <array>

class AutoSite : public FrameFixture {
protected:
    static constexpr const char* kPortFile = "/home/qzdauto/AUTOPORT.CFG";
    static constexpr const char* kDeviceFile = "/home/qzdauto/QZD.CMD";
    static constexpr const char* kImmediateFile = "/home/qzdauto/QZDIMM.CMD";

    static uint32_t UnitAddress(size_t unit) { return (10u << 24) | static_cast<uint32_t>(unit + 1); }

    // The units listed as read-only refuse every upload.
    void Connect(size_t count, const std::vector<size_t>& readOnly = {})
    {
        for (size_t unit = 0; unit < count; ++unit)
            ASSERT_TRUE(m_site.AddUnit(""));
        StartFrame();
        // A failed ASSERT ends only the function it stands in, so a failure in a called function
        // has to be looked up here before m_frame is used.
        ASSERT_FALSE(HasFatalFailure());
        CSiteListData& sites = m_frame->SiteList();
        ASSERT_TRUE(sites.AddSite());
        sites.SetCustomer("Acme");
        sites.SetSite("Harbour");
        sites.SetConnectionType(2);
        // Two addresses for one unit: listed holds the 10.0.0.x address the site list shows,
        // addresses the one in the simulator's directory. The ports are the simulator's in both
        // calls below.
        std::vector<uint32_t> listed, addresses, ports;
        for (size_t unit = 0; unit < count; ++unit) {
            listed.push_back(UnitAddress(unit));
            addresses.push_back(m_site.Directory().units[unit].address);
            ports.push_back(m_site.Directory().units[unit].port);
        }
        sites.SetUnits(listed, ports, std::vector<bool>(count, true), "op", "pw");
        sites.SetUnitEndpoints(sites.GetCurrentSite(), addresses, ports, std::vector<bool>(count, false));
        ASSERT_TRUE(System()->CreateUnits(static_cast<int>(count), false, true, 1));
        m_frame->SetConnectedState(ID_TB_DISCONNECT);
        // The lambda captures the fixture and reads m_frame when a form is asked for. It has to be
        // set before Open pushes the automation form.
        m_frame->SetFormFactory([this](unsigned form) { return CreateAutomationForm(*m_frame, form); });
        ASSERT_NE(m_frame->Comms(), nullptr);
        for (size_t unit = 0; unit < count; ++unit) {
            // With readOnly {1} and three units, units 0 and 2 accept uploads and unit 1 does not.
            // Indexes count from zero, as in UnitAddress.
            const bool writable = std::find(readOnly.begin(), readOnly.end(), unit) == readOnly.end();
            ASSERT_TRUE(m_units[unit].Start(m_home.File("files" + std::to_string(unit)), writable))
                << m_units[unit].Errors();
            ASSERT_TRUE(m_units[unit].Attach(*m_frame->Comms(), static_cast<int>(unit)));
        }
    }

    // The first unit's files, and its lists (not read yet) installed.
    void InstallLists(const std::string& portText, const std::string& deviceText)
    {
        m_units[0].Write(kPortFile, portText);
        m_units[0].Write(kDeviceFile, deviceText);
        CSiteListData& sites = m_frame->SiteList();
        // Needs Connect to have run: the transport is built on the frame's comms and on the site
        // that is current at this moment.
        const CAutoFileTransport transport(m_frame->Comms(), &sites, sites.GetCurrentSite());
        ASSERT_TRUE(System()->InstallAutomation(0, std::make_unique<CAutoPortData>(transport),
                                                std::make_unique<CAutoDeviceData>(transport)));
    }

    // Connect and install, the view open.
    void Open(size_t count, const std::string& portText, const std::string& deviceText,
              const std::vector<size_t>& readOnly = {})
    {
        Connect(count, readOnly);
        // An ASSERT that failed in Connect does not stop Open, so it is checked before the files
        // are written.
        ASSERT_FALSE(HasFatalFailure());
        InstallLists(portText, deviceText);
        // The cast gives null when the frame returns no form or one of another class, and the next
        // line turns that into a fatal failure.
        m_view = qobject_cast<CAutoMain*>(m_frame->PushFormView(IDD_AUTO_MAIN, false));
        ASSERT_NE(m_view, nullptr);
    }

    CSystemData* System() const { return m_frame->SystemData(); }
    // Index 0 is the unit InstallLists installs the lists on; the other units get none from this
    // fixture.
    CAutoPortData* Ports() const { return System()->GetAutoPortData(0); }
    CAutoDeviceData* Devices() const { return System()->GetAutoDeviceData(0); }

    // Returns the first page of the wanted class, or null when the view has none. m_view is
    // followed unchecked, so Open must have succeeded.
    template <typename Page>
    Page* PageOf() const
    {
        for (CAutoBase* page : m_view->Pages())
            if (auto* found = qobject_cast<Page*>(page))
                return found;
        return nullptr;
    }

    // The operator's choice of the entry with that text.
    static void Choose(QComboBox* combo, const QString& text)
    {
        // findText gives -1 for a missing entry. Setting the index from code does not make Qt send
        // activated, which it keeps for a user's choice, so the signal is emitted by hand for the
        // slots that listen to it.
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const SMessageBox& box : m_boxes.Shown())
            texts.push_back(box.text.toStdString());
        return texts;
    }
    // Gives an empty string when no box was shown, since back() must not be called on an empty
    // vector.
    std::string LastBox() const { return m_boxes.Shown().empty() ? std::string() : BoxTexts().back(); }

    CScriptedMessageBoxes m_boxes;
    CModalDriver m_driver;
    // Built from m_home, a base class member, which is therefore constructed before this one and
    // destroyed after it.
    SimSite m_site{m_home.Path()};
    // Connect indexes this array by unit number, so a test can ask for three units at most.
    std::array<UnitFileServers, 3> m_units;
    CAutoMain* m_view = nullptr;
};
