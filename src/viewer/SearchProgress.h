#pragma once

#include "site/records/RecordScreens.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The modeless window "Search Progress" while a unit runs a transaction
// search: the total, searched and found counts, a bar from 0 to the total at
// the searched count, and Cancel. Cancel is enabled while the search runs;
// pressing it marks the search cancelled once (the searching code then asks
// the unit to abort), disables the button and hides the window, which the
// searching code destroys when the search has ended.
class CSearchProgress : public QDialog, public ISearchProgress {
    Q_OBJECT
public:
    explicit CSearchProgress(QWidget* parent = nullptr);

    // A total that differs from the last one changes the bar's range.
    void SetTotal(int total) override;
    void SetProgress(int searched, int found) override;
    bool IsCancelled() const override { return Cancelled; }

    QPushButton* CancelButton() const { return m_cancel; }
    QProgressBar* ProgressBar() const { return m_bar; }
    QString TotalText() const;
    QString SearchedText() const;
    QString FoundText() const;

    int Total = 0;
    int Searched = 0;
    int Found = 0;
    bool Cancelled = false;

    // Cancel (also Escape and the close box).
    void reject() override;

private:
    void Refresh();

    QLineEdit* m_total;
    QLineEdit* m_searched;
    QLineEdit* m_found;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
};

// The unit data records' dialogs: the please-wait box around a day's fetch
// and the search progress window. Installed by the program at start-up.
class CViewerRecordScreens : public IRecordScreens {
public:
    std::unique_ptr<IPleaseWait> ShowPleaseWait(QWidget* parent, const std::string& text,
                                                const std::string& caption) override;
    std::unique_ptr<ISearchProgress> ShowSearchProgress(QWidget* parent) override;
};
