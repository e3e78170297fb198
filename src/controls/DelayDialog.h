#pragma once

#include <QDialog>

#include <memory>

class QLabel;

// The please-wait box shown while the interface thread talks to the units: one
// message and a caption from the string table, no buttons and no close box.
// The caller creates it, shows it (it paints at once, before the work starts),
// does the work and deletes it. Modeless: it blocks no input of its own.
class CDelayDialog : public QDialog {
    Q_OBJECT
public:
    explicit CDelayDialog(QWidget* parent = nullptr);

    // Both texts come from the string table; "\r\n" in the message breaks the line.
    void SetText(unsigned messageId, unsigned captionId);
    // Shows the box centred on the screen and paints it before returning.
    void ShowNow();

    // The callers' sequence in one step: made over the parent (none: a
    // window of its own), texts set, shown and painted.
    static std::unique_ptr<CDelayDialog> Open(QWidget* parent, unsigned messageId, unsigned captionId);

    QString MessageText() const;

protected:
    // Neither Escape nor the window manager ends the box; its owner does.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_message;
};
