#pragma once

#include "platform/DateTime.h"

#include <QDialog>

#include <map>
#include <utility>

class IFrameServices;
class CSiteListData;
class CSystemData;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

// "Input History": the logged state changes of one input of a unit, every
// change since 1 January 2000 when the input is chosen, and on Update the
// changes after the last one shown. Modeless; OK only hides it. The line
// under the list says when there is nothing to show and why: no change
// logged, nothing new since the last shown, or no answer from the unit.
class CInputHistoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit CInputHistoryDialog(IFrameServices& frame, QWidget* parent = nullptr);

    void OnInitDialog();
    void OnUnitChange();
    void OnCardChange();
    void OnInputChange();
    void OnUpdate();

    QComboBox* UnitList() const { return m_unitList; }
    QComboBox* CardList() const { return m_cardList; }
    QComboBox* InputList() const { return m_inputList; }
    QListWidget* ChangeList() const { return m_changes; }
    QPushButton* UpdateButton() const { return m_update; }
    QLabel* NoteLine() const { return m_note; }
    QPushButton* OkButton() const { return m_ok; }

private:
    void ShowNote(const QString& text);

    CSiteListData& m_siteList;
    CSystemData* m_system;
    int m_siteIndex;
    QComboBox* m_unitList;
    QComboBox* m_cardList;
    QComboBox* m_inputList;
    QPushButton* m_update;
    QListWidget* m_changes;
    QLabel* m_note;
    QPushButton* m_ok;
    int m_unitIndex = -1;
    int m_cardNumber = -1;
    int m_inputNumber = -1;
    // Per (unit, card): the position last chosen in the input list.
    std::map<std::pair<int, int>, int> m_inputChoices;
    CDateTime m_since;
    int m_sinceMs = 0;
};
