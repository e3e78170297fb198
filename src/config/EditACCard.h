#pragma once

#include <QDialog>

class QLineEdit;

// The card editor of the Access Control page (template 183): a card's
// number and description. The caller sets the title ("New Card" or "Edit
// Card") and the texts before opening it.
class CEditACCard : public QDialog {
    Q_OBJECT
public:
    explicit CEditACCard(QWidget* parent = nullptr);

    int DoModal();

    QString m_strTitle;
    QString m_strCardNumber;
    QString m_strDescription;

    QLineEdit* NumberEdit() const { return m_number; }
    QLineEdit* DescriptionEdit() const { return m_description; }

private:
    QLineEdit* m_number;
    QLineEdit* m_description;
};
