#pragma once

#include "framework/MessageBox.h"

#include <deque>
#include <vector>

// Stands in for the message boxes while it lives: records every box and
// answers with the scripted answers in turn (IDOK, or the box's first
// button, once the script runs out); then the presenter before it returns.
class CScriptedMessageBoxes : public IMessageBoxPresenter {
public:
    CScriptedMessageBoxes();
    ~CScriptedMessageBoxes() override;

    void Answer(int answer) { m_answers.push_back(answer); }
    int Show(const SMessageBox& box) override;

    const std::vector<SMessageBox>& Shown() const { return m_shown; }

private:
    IMessageBoxPresenter* m_previous;
    std::deque<int> m_answers;
    std::vector<SMessageBox> m_shown;
};
