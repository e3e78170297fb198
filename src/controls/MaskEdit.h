#pragma once

#include <QLineEdit>

// An edit whose text follows a mask: mask characters take one typed character
// each ("#" a digit, "A" a letter or digit, "?" a letter, "&" any printable
// character), every other character of the mask is shown as it stands. Empty
// places show the prompt character. Typing overwrites, or in insert mode
// (toggled by the Insert key) pushes the following places right.
class CMaskEdit : public QLineEdit {
    Q_OBJECT
public:
    enum class CaseStyle { Any, Upper, Lower };

    explicit CMaskEdit(QWidget* parent = nullptr);

    void SetMask(const QString& mask);
    const QString& Mask() const { return m_mask; }
    void SetCaseStyle(CaseStyle style) { m_case = style; }
    void SetInsertMode(bool insert) { m_insert = insert; }
    bool InsertMode() const { return m_insert; }

    // The characters typed into the mask places, prompts left out.
    QString Data() const;
    // Fills the mask places in order from the text, testing each character.
    void SetData(const QString& typed);

    // Types one character at the position as a key press would; false when
    // it is refused.
    bool TypeChar(QChar c, int position);

    virtual bool IsMaskChar(QChar c) const;
    // Whether c may stand at the position; may change c (case).
    virtual bool IsValidChar(QChar& c, int position) const;

    static constexpr QChar kPrompt = QChar(u'_');

protected:
    void keyPressEvent(QKeyEvent* event) override;

    bool IsMaskPosition(int position) const;
    QChar MaskAt(int position) const { return m_mask.at(position); }

private:
    int NextMaskPosition(int from) const;
    int PreviousMaskPosition(int before) const;
    void ClearAt(int position);

    QString m_mask;
    CaseStyle m_case = CaseStyle::Any;
    bool m_insert = false;
};
