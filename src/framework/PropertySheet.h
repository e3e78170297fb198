#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

#include <vector>

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

// One page of a property sheet. The sheet runs OnInitDialog once, when the
// page is first shown, and OnApply on every page it has shown when OK or
// Apply is pressed. SetModified marks the page changed, which enables Apply.
class CPropertyPage : public QWidget {
    Q_OBJECT
public:
    explicit CPropertyPage(const QString& caption, QWidget* parent = nullptr);

    const QString& Caption() const { return m_caption; }
    bool IsInitialised() const { return m_initialised; }
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified = true);

    // Reads the page's values.
    virtual void OnInitDialog() {}
    // Writes the page's changed values; false keeps the sheet open on it.
    virtual bool OnApply() { return true; }

signals:
    void ModifiedChanged();

private:
    friend class CPropertySheet;
    void Initialise();

    QString m_caption;
    bool m_initialised = false;
    bool m_modified = false;
};

// A modal dialog of pages on tabs with OK, Cancel and Apply. Cancel writes
// nothing; OK applies and closes; Apply applies and stays, and is enabled
// only while a page is modified.
class CPropertySheet : public QDialog {
    Q_OBJECT
public:
    CPropertySheet(const QString& caption, QWidget* parent, int firstPage);

    // The sheet does not own the page until added; pages are shown in order.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    bool SetActivePage(int index);

    // Shows the sheet and waits; IDOK or IDCANCEL.
    int DoModal();

    QPushButton* OkButton() const;
    QPushButton* CancelButton() const;
    QPushButton* ApplyButton() const;

private:
    bool Apply();
    void UpdateApply();

    QTabWidget* m_tabs;
    QDialogButtonBox* m_buttons;
    std::vector<CPropertyPage*> m_pages;
    int m_firstPage;
};
