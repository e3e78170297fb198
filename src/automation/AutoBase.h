#pragma once

#include "shell/KVFormView.h"
#include "site/automation/AutoFileTransport.h"

#include <vector>

class CAutoDeviceData;
class CAutoPortData;
class CMainFrame;
class CSiteListData;
class CSystemData;

// The base of the automation view's pages. A page works on the site's first
// unit's port and device lists, which the view hands it before its initial
// update (either may be null); its changes go to the lists at once, and
// only its Save writes them to the units.
class CAutoBase : public CKVFormView {
    Q_OBJECT
public:
    CAutoBase(unsigned formId, const QString& title, CMainFrame& frame, QWidget* parent = nullptr);

    // Writes the page's data to the units and clears the page's modified
    // flag whatever the result; false, with what each unit did not take in
    // SaveFailures(), when anything was not written.
    virtual bool Save() = 0;
    virtual bool IsModified() const { return m_modified; }
    // The id of the page's control that has the focus, 0 when none.
    int GetFocusedControlId() const;

    // Stores the flag; true also marks the automation view modified.
    void SetModified(bool modified);

    void SetLists(CAutoPortData* ports, CAutoDeviceData* devices)
    {
        m_ports = ports;
        m_devices = devices;
    }
    CAutoPortData* Ports() const { return m_ports; }
    CAutoDeviceData* Devices() const { return m_devices; }

    const QString& Title() const { return m_title; }
    const std::vector<SAutoTransferFailure>& SaveFailures() const { return m_failures; }

protected:
    std::vector<SAutoTransferFailure>& Failures() { return m_failures; }
    CMainFrame& Frame() const { return m_frame; }
    CSiteListData& SiteList() const { return m_siteList; }
    int SiteIndex() const { return m_siteIndex; }
    CSystemData* System() const { return m_system; }

private:
    QString m_title;
    CMainFrame& m_frame;
    CSiteListData& m_siteList;
    int m_siteIndex;
    CSystemData* m_system;
    CAutoPortData* m_ports = nullptr;
    CAutoDeviceData* m_devices = nullptr;
    bool m_modified = false;
    std::vector<SAutoTransferFailure> m_failures;
};
