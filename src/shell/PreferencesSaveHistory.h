#pragma once

#include "framework/PropertySheet.h"

class QTimeEdit;

// The Save History Images page: how much history before and after the
// current image a quick save takes, as times of day up to 23:59:59.
class CPreferencesSaveHistory : public CPropertyPage {
    Q_OBJECT
public:
    explicit CPreferencesSaveHistory(QWidget* parent = nullptr);

    void OnInitDialog() override;
    bool OnApply() override;

    QTimeEdit* BeforeEdit() const { return m_before; }
    QTimeEdit* AfterEdit() const { return m_after; }

private:
    QTimeEdit* m_before;
    QTimeEdit* m_after;
    bool m_changed = false;
    bool m_initialising = false;
};
