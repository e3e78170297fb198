#pragma once

#include "framework/CommandRouting.h"

#include <QPointer>
#include <QWidget>

class CMessageMap;
class CKelmViewDoc;
class QPushButton;

// The base of the program's form views: a screen of the main window built
// for one form number. The frame asks the installed form whether Print and
// Save are available and routes commands to its command map first. Like a
// dialog, a form may have a default button, which Return presses (a focused
// push button presses itself), and a cancel button, which Escape presses.
class CKVFormView : public QWidget {
    Q_OBJECT
public:
    explicit CKVFormView(unsigned formId, QWidget* parent = nullptr);

    unsigned FormId() const { return m_formId; }

    virtual bool CanPrint() const { return false; }
    virtual bool CanSave() const { return false; }
    // Runs once, after the frame has created the view's window.
    virtual void OnInitialUpdate() {}
    // Runs each time the frame makes the view the active one.
    virtual void OnActivateView() {}

    CCommandMap& Commands() { return m_commands; }
    const CCommandMap& Commands() const { return m_commands; }
    CMessageMap& Messages() { return *m_messages; }

    void SetDocument(CKelmViewDoc* document) { m_document = document; }
    CKelmViewDoc* GetDocument() const { return m_document; }

protected:
    // Either may be null. The default button is drawn as the default.
    void SetDialogButtons(QPushButton* defaultButton, QPushButton* cancelButton);
    // The focus to the form's first field: the one named, else the first in
    // the Tab order unless the focus is in the form already.
    void FocusFirstField(QWidget* first = nullptr);
    void keyPressEvent(QKeyEvent* event) override;
    // With dialog buttons, Tab goes round the form's own fields.
    bool focusNextPrevChild(bool next) override;

private:
    unsigned m_formId;
    CCommandMap m_commands;
    CMessageMap* m_messages;
    CKelmViewDoc* m_document = nullptr;
    QPointer<QPushButton> m_defaultButton;
    QPointer<QPushButton> m_cancelButton;
};
