#pragma once

#include "shell/KVFormView.h"

#include <vector>

class CAutoBase;
class CAutoDeviceData;
class CAutoPortData;
class CMainFrame;
class QPushButton;
class QTabWidget;

// The automation view (form 156): the tab window with the General Config,
// Port Config, Device Config, Immediate Command and Schedule pages over the
// site's first unit's port and device lists, and Save, Cancel (which reads
// OK while nothing is modified) and Commit to Flash. Save writes the pages in
// tab order up to the first that fails and names every unit that did not
// take its files; Commit to Flash asks every unit to commit; Cancel reads the
// lists back from the unit, dropping the changes, and leaves the view.
//
// Print and Save of the frame stay disabled while it is shown.
class CAutoMain : public CKVFormView {
    Q_OBJECT
public:
    explicit CAutoMain(CMainFrame& frame, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void SetModified(bool modified);
    void UpdateButtons();
    void OnSave();
    void OnCommit();
    void OnCancelButton();

    bool IsModified() const { return m_modified; }
    bool HasSaved() const { return m_saved; }
    QTabWidget* Tabs() const { return m_tabs; }
    QPushButton* SaveButton() const { return m_save; }
    QPushButton* CommitButton() const { return m_commit; }
    QPushButton* CancelButton() const { return m_cancel; }
    const std::vector<CAutoBase*>& Pages() const { return m_pages; }
    CAutoPortData* Ports() const { return m_ports; }
    CAutoDeviceData* Devices() const { return m_devices; }

private:
    // The lists' first read when they were never read; a warning naming
    // what could not be read.
    void ReadUnreadLists();

    CMainFrame& m_frame;
    QPushButton* m_save;
    QPushButton* m_commit;
    QPushButton* m_cancel;
    QTabWidget* m_tabs;
    std::vector<CAutoBase*> m_pages; // owned by the tab window
    bool m_modified = false;
    bool m_cancelCaption = true; // the Cancel button reads "Cancel"
    bool m_saved = false;
    CAutoPortData* m_ports = nullptr;
    CAutoDeviceData* m_devices = nullptr;
};
