#pragma once

#include "config/ConfigBase.h"
#include "config/ConfigPageSet.h"

#include <functional>
#include <vector>

class CMainFrame;
class CSystemData;
class QPushButton;
class QTabWidget;

// The site-configuration editor (form 138): a tab window with the pages the
// connected site needs, Save, and Cancel, which reads OK while nothing is
// modified. Save runs every page's SaveData in tab order up to the first
// that fails, then offers to commit the units' configuration to flash and to
// have the units reload it. Leaving after a save reloads the site data from
// the units; leaving without one lets each page revert.
//
// Print and Save of the frame stay disabled while it is shown.
class CConfigMain : public CKVFormView, public IConfigEditor {
    Q_OBJECT
public:
    // Makes the page of a kind, or null for a page that cannot be made
    // (which the editor then leaves out).
    using PageFactory = std::function<CConfigBase*(EConfigPage page, CMainFrame& frame)>;

    // Without a factory the editor makes the pages the program has.
    explicit CConfigMain(CMainFrame& frame, PageFactory factory = {}, QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void SetModified(bool modified) override;
    void UpdateButtons();
    void OnSave();
    void OnCancel();

    bool IsModified() const { return m_modified; }
    bool HasSaved() const { return m_saved; }
    QTabWidget* Tabs() const { return m_tabs; }
    QPushButton* SaveButton() const { return m_saveButton; }
    QPushButton* CancelButton() const { return m_cancelButton; }
    const std::vector<CConfigBase*>& Pages() const { return m_pages; }

private:
    bool SavePages(QString& report);
    void CommitAndReload();

    CMainFrame& m_frame;
    PageFactory m_factory;
    QPushButton* m_cancelButton;
    QPushButton* m_saveButton;
    QTabWidget* m_tabs;
    std::vector<CConfigBase*> m_pages; // owned by the tab window
    bool m_modified = false;
    bool m_cancelCaption = true; // the Cancel button reads "Cancel"
    bool m_saved = false;
    CSystemData* m_system;
};
