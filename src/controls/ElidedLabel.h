#pragma once

#include <QLabel>

// A one-line label whose text, where it is wider than the label, is shown
// cut at the end with an ellipsis, so that its beginning (which names what
// the text is about) stays in view whatever the alignment; the whole text
// is then its tool tip. text() is the whole text.
class CElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit CElidedLabel(QWidget* parent = nullptr);

    // What the label shows at its present width.
    QString ShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};
