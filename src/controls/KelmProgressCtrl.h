#pragma once

#include <QProgressBar>

// The status bar's progress bar. Its window text, when set, is a format whose
// "%s" takes the bar's own text (the progress value); without one the bar
// shows its own text.
class CKelmProgressCtrl : public QProgressBar {
    Q_OBJECT
public:
    explicit CKelmProgressCtrl(QWidget* parent = nullptr);

    void SetWindowText(const QString& format)
    {
        m_format = format;
        update();
    }
    QString text() const override;

private:
    QString m_format;
};
