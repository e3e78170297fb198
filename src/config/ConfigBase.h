#pragma once

#include "shell/KVFormView.h"

#include <initializer_list>
#include <string>
#include <vector>

class CMainFrame;
class CSiteListData;
class CSystemData;
class QComboBox;

// What a page's save could not send: to which unit (index in the site
// model), and what.
struct SSaveFailure {
    int unit = -1;
    std::string what;

    bool operator==(const SSaveFailure&) const = default;
};

// The editor above the pages, as a page sees it.
class IConfigEditor {
public:
    virtual ~IConfigEditor() = default;
    virtual void SetModified(bool modified) = 0;
};

// The base of every page of the configuration editor. The contract:
//
// - The page takes the frame's site list, current site and site model when
//   it is made, and copies every unit's values into a local copy of its own
//   in OnInitialUpdate, which the editor calls after creating it. It shows
//   one unit at a time through its Unit list.
// - Edits change only the local copy and mark the page modified (never while
//   the page fills its own controls: see CFilling). Only SaveData writes to
//   the units; commands that act at once (setting a unit's clock) are the
//   page's own.
// - SaveData sends the local copy of every unit and returns false when any
//   send failed or was refused, naming each unit and what did not go out in
//   SaveFailures(); the page then stays modified. A page with nothing to send
//   clears its flag and returns true.
// - Revert is called when the editor is left without a save; a page that
//   changed shared data before its save restores it there.
class CConfigBase : public CKVFormView {
    Q_OBJECT
public:
    CConfigBase(unsigned templateId, const QString& title, CMainFrame& frame, QWidget* parent = nullptr);

    virtual bool SaveData() = 0;
    virtual bool Revert() { return true; }
    virtual bool IsModified() const { return m_modified; }

    // Stores the flag; true also tells the editor above the page, when there
    // is one. False tells nobody: only the editor's save recomputes its own.
    void SetModified(bool modified);

    unsigned TemplateId() const { return m_templateId; }
    const QString& Title() const { return m_title; }
    // Emptied at the start of every SaveData.
    const std::vector<SSaveFailure>& SaveFailures() const { return m_failures; }

protected:
    // Set while the page writes into its own controls: their change
    // notifications then mark nothing.
    class CFilling {
    public:
        explicit CFilling(CConfigBase& page)
            : m_page(page)
            , m_outer(page.m_filling)
        {
            page.m_filling = true;
        }
        ~CFilling() { m_page.m_filling = m_outer; }
        CFilling(const CFilling&) = delete;
        CFilling& operator=(const CFilling&) = delete;

    private:
        CConfigBase& m_page;
        bool m_outer;
    };
    bool IsFilling() const { return m_filling; }
    // An operator's change: SetModified(true) unless the page is filling.
    void MarkModified();

    // Fills the list with the site's units (the enabled ones unless all are
    // asked for), item data the unit index, and selects the first; enabled
    // only with more than one entry.
    void FillUnitCombo(QComboBox* combo, bool allUnits = false);
    // The unit index of the selected entry, -1 for none.
    static int SelectedUnit(const QComboBox* combo);
    // "Unit %d" of the site list for the unit index.
    std::string UnitName(int unit) const;

    // The keyboard tab order of the page follows the list.
    void SetTabOrder(std::initializer_list<QWidget*> controls);

    void ClearSaveFailures() { m_failures.clear(); }
    std::vector<SSaveFailure>& Failures() { return m_failures; }

    CMainFrame& Frame() const { return m_frame; }
    CSiteListData& SiteList() const { return m_siteList; }
    int SiteIndex() const { return m_siteIndex; }
    // Null when no site model exists.
    CSystemData* System() const { return m_system; }

private:
    IConfigEditor* Editor() const;

    unsigned m_templateId;
    QString m_title;
    CMainFrame& m_frame;
    CSiteListData& m_siteList;
    int m_siteIndex;
    CSystemData* m_system;
    bool m_modified = false;
    bool m_filling = false;
    std::vector<SSaveFailure> m_failures;
};
