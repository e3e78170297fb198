#pragma once

#include "framework/WindowMessage.h"
#include "shell/KVFormView.h"

#include <memory>
#include <thread>

class CWindowTimers;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class IFrameServices;

// The connection view (form 134): shows the site being connected and the
// progress of the connect, which runs on a worker thread of its own (link,
// unit objects, configuration load). When it has ended the operator presses
// OK, or an automatic view closes itself; closing pops back to the site list
// after a failure and past it to the main view after a success.
//
// The worker reaches the view only by sent messages, through a relay that
// outlives the view, so a worker still running when the view goes never
// touches a deleted window.
class CConnecting : public CKVFormView {
    Q_OBJECT
public:
    explicit CConnecting(IFrameServices& frame, QWidget* parent = nullptr);
    ~CConnecting() override;

    // Set before the view is pushed.
    void SetSiteIndex(int site);
    // The site list's automatic connect: reconnect is handed to the
    // connection manager; an unattended view shows no message boxes and
    // returns to the main view whatever the outcome.
    void SetAutomatic(bool automatic, bool reconnect, bool unattended);

    void OnInitialUpdate() override;
    void FinishConnection(bool connected);
    // The button (Disconnect, then OK) and the automatic close.
    void OnDisconnect();

    // The worker's connect sequence: true when the site is connected and its
    // units loaded. Runs on the worker thread.
    static bool RunConnect(const std::shared_ptr<struct SConnectRun>& run);

    bool Result() const { return m_result; }
    int PopCount() const { return m_popCount; }
    bool IsRunning() const;

    QLineEdit* StatusEdit() const { return m_status; }
    QLineEdit* CustomerEdit() const { return m_customer; }
    QLineEdit* SiteEdit() const { return m_siteName; }
    QPlainTextEdit* AddressEdit() const { return m_address; }
    QLineEdit* PhoneEdit() const { return m_phone; }
    QLineEdit* FaxEdit() const { return m_fax; }
    QLineEdit* ContactEdit() const { return m_contact; }
    QPushButton* Button() const { return m_button; }

private:
    LRESULT OnUpdateStatus(WPARAM flags, const QString* text);
    void ShowCallBackWaits();
    // Asks a worker still running to stop, cancelling its connect or load.
    void StopWorker();

    IFrameServices& m_frame;
    QLineEdit* m_status;
    QLineEdit* m_customer;
    QLineEdit* m_siteName;
    QPlainTextEdit* m_address;
    QLineEdit* m_phone;
    QLineEdit* m_fax;
    QLineEdit* m_contact;
    QPushButton* m_button;
    CWindowTimers* m_timers;

    bool m_callBackShown = false; // the status field shows the call-backs awaited
    int m_siteIndex = -1;
    int m_popCount = 1;
    bool m_automatic = false;
    bool m_reconnect = false;
    bool m_unattended = false;
    bool m_result = false;
    bool m_closeTimer = false;
    std::shared_ptr<SConnectRun> m_run;
    std::jthread m_worker;
};
