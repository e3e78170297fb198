#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

class CCameraPicker;
class CSystemData;
class QComboBox;
class QGridLayout;
class QPushButton;
class QTimeEdit;

// What the record editors share: the unit whose record is edited, new or
// existing record, the camera picker, and OK ("Add" or "Save"), Cancel and
// "Delete Record", which ends the dialog with kDeleteRecord once confirmed.
class CRecordEditor : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDeleteRecord = 1268;

    CRecordEditor(CSystemData* system, const QString& caption, QWidget* parent);

    void SetUnit(int unit) { m_unit = unit; }
    void SetNewRecord(bool isNew) { m_newRecord = isNew; }
    // Sets the dialog up from its values and runs it: QDialog::Accepted,
    // Rejected or kDeleteRecord.
    int DoModal();

    CCameraPicker* Picker() const { return m_picker; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }
    QPushButton* DeleteButton() const { return m_delete; }

protected:
    void showEvent(QShowEvent* event) override;
    // The record's own fields above the picker.
    QGridLayout* Fields() const { return m_fields; }
    virtual void InitDialog() = 0;
    // OK stores the controls into the values.
    virtual void StoreValues() = 0;
    virtual bool CanAccept() const;
    void UpdateOk();
    void FillPicker(const std::vector<uint32_t>& cameras);

    // "Card %d" for the unit's cards, disabled with fewer than two; the
    // inputs of the chosen card.
    void FillCardCombo(QComboBox* combo, int card);
    void FillInputCombo(QComboBox* combo, int card, int input);
    static void SetUpTime(QTimeEdit* edit, const char* format, bool hourLimit);

    CSystemData* m_system;
    int m_unit = 0;
    bool m_newRecord = false;

private:
    QString m_caption;
    QGridLayout* m_fields;
    CCameraPicker* m_picker;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QPushButton* m_delete;
};
