#pragma once

#include <QDialog>

class IFrameServices;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "Connection Information": the current site's customer, site, address and
// contacts, and the trigger of the incoming alarm the connection was made
// for, when there is one.
class CConnectionInfoDlg : public QDialog {
    Q_OBJECT
public:
    // frame may be null: the dialog then shows no site.
    explicit CConnectionInfoDlg(IFrameServices* frame, QWidget* parent = nullptr);

    int DoModal();

    QLineEdit* CustomerEdit() const { return m_customer; }
    QLineEdit* SiteEdit() const { return m_site; }
    QPlainTextEdit* AddressEdit() const { return m_address; }
    QLineEdit* PhoneEdit() const { return m_phone; }
    QLineEdit* FaxEdit() const { return m_fax; }
    QLineEdit* ContactEdit() const { return m_contact; }
    QLineEdit* TriggerEdit() const { return m_trigger; }
    QLabel* TriggerLabel() const { return m_triggerLabel; }

private:
    void OnInitDialog();

    IFrameServices* m_frame;
    int m_siteIndex;
    QLineEdit* m_customer;
    QLineEdit* m_site;
    QPlainTextEdit* m_address;
    QLineEdit* m_phone;
    QLineEdit* m_fax;
    QLineEdit* m_contact;
    QLabel* m_triggerLabel;
    QLineEdit* m_trigger;
};
