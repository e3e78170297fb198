#pragma once

#include "config/RecordEditor.h"
#include "protocol/RecordingRecords.h"

class QComboBox;
class QTimeEdit;

// The editor of one triggered record of the history-recording schedule
// (template 173): card, input, active level, pre-store, minimum time,
// post-store and cameras. OK needs a camera.
class CEditTriggeredRecord : public CRecordEditor {
    Q_OBJECT
public:
    explicit CEditTriggeredRecord(CSystemData* system, QWidget* parent = nullptr);

    void SetRecord(const STriggeredHistoryRecord& record) { m_record = record; }
    const STriggeredHistoryRecord& GetRecord() const { return m_record; }

    QComboBox* CardCombo() const { return m_cardCombo; }
    QComboBox* InputCombo() const { return m_inputCombo; }
    QComboBox* ActiveCombo() const { return m_activeCombo; }
    QTimeEdit* PreStoreEdit() const { return m_preEdit; }
    QTimeEdit* MinimumEdit() const { return m_minimumEdit; }
    QTimeEdit* PostStoreEdit() const { return m_postEdit; }

protected:
    void InitDialog() override;
    void StoreValues() override;

private:
    STriggeredHistoryRecord m_record = NewRecord();
    static STriggeredHistoryRecord NewRecord();
    QComboBox* m_cardCombo;
    QComboBox* m_inputCombo;
    QComboBox* m_activeCombo;
    QTimeEdit* m_preEdit;
    QTimeEdit* m_minimumEdit;
    QTimeEdit* m_postEdit;
};

// Spans and the time controls that show them.
QTime MinutesSecondsTime(const CDateTimeSpan& span);
QTime HoursMinutesSecondsTime(const CDateTimeSpan& span);
CDateTimeSpan MinutesSecondsSpan(const QTime& time);
CDateTimeSpan HoursMinutesSecondsSpan(const QTime& time);
