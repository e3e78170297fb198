#pragma once

#include "config/RecordEditor.h"
#include "protocol/RecordingRecords.h"

#include <QTime>

class QComboBox;
class QTimeEdit;

// The editor of one timed record of the history-recording schedule
// (template 172): day code, start and end of day, cameras. OK needs a
// camera and an end later than the start: a record never runs past
// midnight.
class CEditTimedRecord : public CRecordEditor {
    Q_OBJECT
public:
    explicit CEditTimedRecord(CSystemData* system, QWidget* parent = nullptr);

    void SetRecord(const STimedHistoryRecord& record);
    STimedHistoryRecord GetRecord() const;

    QComboBox* DayCombo() const { return m_dayCombo; }
    QTimeEdit* StartEdit() const { return m_startEdit; }
    QTimeEdit* EndEdit() const { return m_endEdit; }

protected:
    void InitDialog() override;
    void StoreValues() override;
    bool CanAccept() const override;

private:
    int m_day = 9;
    QTime m_start{0, 0};
    QTime m_end{23, 59};
    std::vector<uint32_t> m_cameras;
    QComboBox* m_dayCombo;
    QTimeEdit* m_startEdit;
    QTimeEdit* m_endEdit;
};
