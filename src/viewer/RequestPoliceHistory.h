#pragma once

#include "platform/DateTime.h"
#include "viewer/HistoryForm.h"

#include <memory>
#include <string>
#include <vector>

class CTumbixListCtrl;
class QPushButton;

// The police history form (form 177): every police event the site's first
// unit recorded, on every camera and day, one row each with a check box in
// order of start. The operator ticks the events to fetch; OK posts
// "KelmViewMainViewHistorySelected" (wParam 2, lParam the form) to the
// target view, which reads the ticked rows back (IsEventSelected, GetEvent)
// and closes the form; without a target OK only closes the form.
class CRequestPoliceHistory : public CHistoryForm {
    Q_OBJECT
public:
    struct SEventData {
        int Unit = 0;
        int Card = 0, Channel = 0, Camera = 0; // 1-based
        CDateTime Start;
        CDateTime End;
        std::vector<std::string> Triggers; // the first started the event
        CDateTime LastDownloaded;          // invalid: never
        bool Selected = false;
    };

    explicit CRequestPoliceHistory(CMainFrame& frame, QWidget* parent = nullptr);
    ~CRequestPoliceHistory() override;

    bool IsEventSelected(int row) const;
    bool GetEvent(int row, int& unit, int& card, int& channel, int& camera, CDateTime& start, CDateTime& end) const;
    int GetEventCount() const { return static_cast<int>(m_events.size()); }

    // Builds the list from the site model (the first paint does it once).
    void BuildList();
    void SelectAll(bool selected);
    void SelectAllNotDownloaded();
    void OnOk();
    CTumbixListCtrl* List() const { return m_list; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SetRowCheck(int row, bool checked);

    CTumbixListCtrl* m_list;
    QPushButton* m_selectAll;
    QPushButton* m_selectNotDownloaded;
    QPushButton* m_deselectAll;
    QPushButton* m_ok;
    QPushButton* m_cancelButton;
    bool m_needsFill = true;
    int m_unitIndex = 0;
    std::vector<std::unique_ptr<SEventData>> m_events;
};
