#pragma once

#include "config/RecordEditor.h"
#include "protocol/RecordingRecords.h"

class QComboBox;
class QLineEdit;
class QTimeEdit;

// The editor of one alarm-recording record (template 185): name, enabled,
// card, input, active level, the four times, dial back, the camera the video
// output shows, and the cameras to record. OK needs a camera.
class CEditAlarmRecord : public CRecordEditor {
    Q_OBJECT
public:
    explicit CEditAlarmRecord(CSystemData* system, QWidget* parent = nullptr);

    void SetRecord(const SAlarmRecord& record) { m_record = record; }
    const SAlarmRecord& GetRecord() const { return m_record; }

    QLineEdit* NameEdit() const { return m_name; }
    QComboBox* EnabledCombo() const { return m_enabled; }
    QComboBox* CardCombo() const { return m_card; }
    QComboBox* InputCombo() const { return m_input; }
    QComboBox* ActiveCombo() const { return m_active; }
    QTimeEdit* PreStoreEdit() const { return m_pre; }
    QTimeEdit* MinimumEdit() const { return m_minimum; }
    QTimeEdit* MaximumEdit() const { return m_maximum; }
    QTimeEdit* PostStoreEdit() const { return m_post; }
    QComboBox* DialBackCombo() const { return m_dialBack; }
    QComboBox* VideoOutCombo() const { return m_videoOut; }

protected:
    void InitDialog() override;
    void StoreValues() override;

private:
    void FillVideoOutCombo();

    SAlarmRecord m_record = NewRecord();
    static SAlarmRecord NewRecord();
    QLineEdit* m_name;
    QComboBox* m_enabled;
    QComboBox* m_card;
    QComboBox* m_input;
    QComboBox* m_active;
    QTimeEdit* m_pre;
    QTimeEdit* m_minimum;
    QTimeEdit* m_maximum;
    QTimeEdit* m_post;
    QComboBox* m_dialBack;
    QComboBox* m_videoOut;
};
