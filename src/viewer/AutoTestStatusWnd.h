#pragma once

#include "protocol/AutoTestStatus.h"

#include <QDialog>

#include <fstream>
#include <mutex>
#include <string>
#include <vector>

class QTextEdit;
class QPushButton;

// The modeless window "Auto Test Status": the running log of an auto test,
// one line per step, also written to "AutoTestStatus.txt" in the test's
// folder. Its button reads "Stop Auto Test" and asks the main view to stop
// the test ("KelmViewMainViewAutoTest", wParam 1); after SetFinished it
// reads "OK". Closing it (or Escape) while the test runs only hides it, and
// it shows itself again when the test ends; closing it then is its OK.
//
// AddLine may be called from any thread. Each call formats its line, writes
// it to the file and queues it for the box in one step under a lock, so the
// file and the box hold the lines in the same order; the box takes the
// queued lines on the interface thread (at once when the caller is that
// thread). A line added while the reader has scrolled up leaves the view
// where it was; with the end in view, the end stays in view.
class CAutoTestStatusWnd : public QDialog, public CAutoTestStatus {
    Q_OBJECT
public:
    // folder: where "AutoTestStatus.txt" is created anew; mainView: where
    // the stop request goes.
    CAutoTestStatusWnd(std::string folder, QObject* mainView, QWidget* parent = nullptr);
    ~CAutoTestStatusWnd() override;

    void AddLine(bool timeStamp, bool error, const std::string& text) override;
    // The button reads "OK" and is enabled; the file is closed; a window
    // hidden while the test ran shows again with the outcome.
    void SetFinished();

    QTextEdit* LogBox() const { return m_log; }
    QPushButton* StopButton() const { return m_stop; }
    const std::string& Folder() const { return m_folder; }
    bool LogFileOpen() const;

protected:
    void reject() override;

private:
    void OnOK();
    void TakePendingLines();

    std::string m_folder;
    QObject* m_mainView;
    QTextEdit* m_log;
    QPushButton* m_stop;
    mutable std::mutex m_lock;
    std::ofstream m_file;
    std::vector<std::string> m_pending;
    bool m_finished = false;
};
