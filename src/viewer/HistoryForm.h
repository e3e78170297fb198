#pragma once

#include "framework/WindowMessage.h"
#include "platform/DateTime.h"
#include "shell/KVFormView.h"

#include <QPointer>

#include <initializer_list>
#include <vector>

class CHalvekCalendar;
class CMainFrame;
class CSystemData;
class QComboBox;

// What the three history forms (the history request, save-history and
// police forms) share: the frame they are shown in and the site they ask,
// the view that hears their OK, the way they hand over and close, and the
// hours-of-operation days of the site's units.
class CHistoryForm : public CKVFormView {
    Q_OBJECT
public:
    // The units' day lists older than this are loaded again at set-up.
    static constexpr int kRefreshSeconds = 900;
    // Set-up ends in a one-shot timer of this many milliseconds.
    static constexpr int kSetupDelay = 50;
    // The Track item data (and the trigger record, 1-based) of "All Camera
    // Alarm".
    static constexpr int kAllCameraAlarm = 5;

    CHistoryForm(unsigned formId, CMainFrame& frame, QWidget* parent);

    // The view that receives OK's message.
    void SetTargetView(QObject* view) { m_targetView = view; }
    // Shows the main and video tool bars again and closes the form.
    void OnCancel();

protected:
    // What a track or a day hides keeps its room, so that the form keeps its
    // shape whatever is picked and no calendar day moves under the pointer.
    static void KeepRoomWhenHidden(std::initializer_list<QWidget*> widgets);
    // Fills the Track list anew with the tracks of every site: "Hours Of
    // Operation" (item data 0) and, when unit 0 records it, "All Camera
    // Alarm".
    void FillTimeTracks(QComboBox& track) const;
    // Hides the main and video tool bars while the form is shown.
    void HideToolBars();
    // OK's end: shows the tool bars again and posts
    // "KelmViewMainViewHistorySelected" (wParam kind, lParam the form) to the
    // target view, which closes the form; without a target only closes it.
    void HandOver(WPARAM kind);
    // Loads the units' day lists older than kRefreshSeconds again.
    void RefreshDayLists();
    // Every day of every unit's history dates, one date a day.
    std::vector<CDateTime> HoursOfOperationDays() const;
    // Whether the day is among the history dates of some unit.
    bool HasHoursOfOperation(const CDateTime& day) const;
    // The warning box captioned "No Images Available".
    void NoImages(const char* text);
    // Marks the days on the calendar and shows the month of the chosen day
    // (selected) or, without one, of today.
    static void MarkCalendarDays(CHalvekCalendar& calendar, const std::vector<CDateTime>& days, bool dayChosen,
                                 const CDateTime& day);

    CMainFrame& m_frame;
    CSystemData* m_system;

private:
    QPointer<QObject> m_targetView;
};
