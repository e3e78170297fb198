/*
 * Sets up what a test of a configuration page needs and keeps it behind protected helpers. Connect
 * adds the units, starts the frame, enters the units' endpoints in the site list, loads their data
 * and then installs the factory that OpenEditor depends on, so it has to run first. OpenPage does
 * all this for two units and finds the wanted page. Events, Requested and UnitCameraName look from
 * the units' side, through the log or a new request, so a test can tell what was really sent.
 * Answers to message boxes go into m_boxes before the click that raises them.
 */
#pragma once

// A logged-on frame connected to a site of simulated units, its data
// loaded, with the configuration editor as the frame's form 138.
#include "shell/FrameFixture.h"

#include "config/ConfigForms.h"
#include "config/ConfigMain.h"
#include "framework/CommandIds.h"
#include "protocol/CommandProcessor.h"
#include "protocol/UnitDirectory.h"
#include "site/model/SystemData.h"
#include "support/SimSite.h"
#include "support_gui/ScriptedMessageBoxes.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>
#include <fstream>
#include <sstream>

class ConfigSite : public FrameFixture {
protected:
    // One unit per description body.
    void Connect(const std::vector<std::string>& bodies)
    {
        for (const std::string& body : bodies)
            ASSERT_TRUE(m_site.AddUnit(body));
        StartFrame();
        ASSERT_FALSE(HasFatalFailure());
        CSiteListData& sites = m_frame->SiteList();
        ASSERT_TRUE(sites.AddSite());
        sites.SetCustomer("Acme");
        sites.SetSite("North");
        sites.SetConnectionType(2);
        std::vector<uint32_t> addresses, ports;
        // Addresses and ports are filled in the same order, so entry i of each belongs to unit i;
        // the flag lists passed along have the same length.
        for (const IUnitDirectory::Endpoint& unit : m_site.Directory().units) {
            addresses.push_back(unit.address);
            ports.push_back(unit.port);
        }
        sites.SetUnits(addresses, ports, std::vector<bool>(addresses.size(), true), "op", "pw");
        sites.SetUnitEndpoints(sites.GetCurrentSite(), addresses, ports, std::vector<bool>(addresses.size(), false));
        ASSERT_TRUE(System()->CreateUnits(static_cast<int>(bodies.size()), false, true, 1));
        ASSERT_TRUE(System()->LoadAll());
        m_frame->SetConnectedState(ID_TB_DISCONNECT);
        m_frame->SetFormFactory([this](unsigned form) { return CreateConfigForm(*m_frame, form); });
    }

    CSystemData* System() const { return m_frame->SystemData(); }

    // A site of two complete units, the editor open, and its page of the
    // class.
    template <typename Page>
    void OpenPage(CConfigMain*& editor, Page*& page, const std::string& secondUnitExtra = "")
    {
        Connect({SimSite::CompleteUnit("North"), SimSite::CompleteUnit("South") + secondUnitExtra});
        ASSERT_FALSE(HasFatalFailure());
        editor = OpenEditor();
        ASSERT_NE(editor, nullptr);
        page = PageOf<Page>(editor);
        ASSERT_NE(page, nullptr);
    }

    CConfigMain* OpenEditor()
    {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. A wrong
        // or missing form gives null, which callers check.
        auto* editor = qobject_cast<CConfigMain*>(m_frame->PushFormView(IDD_CONFIG_MAIN, false));
        EXPECT_NE(editor, nullptr);
        return editor;
    }

    template <typename Page>
    static Page* PageOf(const CConfigMain* editor)
    {
        for (CConfigBase* page : editor->Pages())
            if (auto* found = qobject_cast<Page*>(page))
                return found;
        return nullptr;
    }

    // The texts of the unit's event lines that start with prefix.
    std::vector<std::string> Events(size_t unit, const std::string& prefix) const
    {
        std::ifstream in(m_site.LogPath(unit));
        std::vector<std::string> texts;
        for (std::string line; std::getline(in, line);) {
            std::istringstream fields(line);
            std::string kind, connection;
            fields >> kind >> connection;
            std::string text;
            // The rest of the line keeps the blank after the connection, so the text proper starts
            // at 1. The size is tested first because compare throws when the start lies past the
            // end.
            std::getline(fields, text);
            if (kind == "EV" && text.size() > 1 && text.compare(1, prefix.size(), prefix) == 0)
                texts.push_back(text.substr(1));
        }
        return texts;
    }

    // The camera's name as the unit answers it now.
    std::string UnitCameraName(size_t unit, int card, int channel, int camera)
    {
        // Asks the unit itself instead of the loaded system data, so a new name appears only once
        // it has reached the unit.
        CStringTable3 names, captions, files;
        EXPECT_TRUE(
            System()->GetCommandProcessor(static_cast<int>(unit))->GetCameraNames(0, 0, 0, names, captions, files));
        std::string name;
        GetTableString3(names, card, channel, camera, name);
        return name;
    }

    bool Requested(size_t unit, const std::string& code) const
    {
        const std::vector<std::string> codes = m_site.RequestCodes(unit);
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }

    // The operator's choice of the entry with that text.
    static void Choose(QComboBox* combo, const QString& text)
    {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        // Qt does not emit activated from setCurrentIndex, only for a user's choice, so the signal
        // is raised here for pages that listen to it.
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    // Save, answering the commit and reload questions.
    void Save(CConfigMain* editor, int commit = IDNO, int reload = IDNO)
    {
        // Commit is answered before reload, and both answers must be queued before the click
        // raises the boxes.
        m_boxes.Answer(commit);
        m_boxes.Answer(reload);
        editor->SaveButton()->click();
    }

    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const SMessageBox& box : m_boxes.Shown())
            texts.push_back(box.text.toStdString());
        return texts;
    }

    CScriptedMessageBoxes m_boxes;
    // m_home comes from the base class, so it is built before this member and destroyed after it.
    SimSite m_site{m_home.Path()};
};
