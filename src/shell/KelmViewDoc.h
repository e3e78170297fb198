#pragma once

#include <QString>

// The program's document: it holds no data, reads and writes nothing and is
// never modified, so closing never asks to save.
class CKelmViewDoc {
public:
    const QString& GetTitle() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }
    bool IsModified() const { return false; }

private:
    QString m_title;
};
