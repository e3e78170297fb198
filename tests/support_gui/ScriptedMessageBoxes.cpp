/*
 * Installs itself as presenter and answers from a queue, so no box waits for a click.
 */
#include "support_gui/ScriptedMessageBoxes.h"

CScriptedMessageBoxes::CScriptedMessageBoxes()
    : m_previous(InstallMessageBoxPresenter(this))
{
}

CScriptedMessageBoxes::~CScriptedMessageBoxes()
{
    // Objects that overlap must end in reverse order of creation.
    InstallMessageBoxPresenter(m_previous);
}

int CScriptedMessageBoxes::Show(const SMessageBox& box)
{
    m_shown.push_back(box);
    if (!m_answers.empty()) {
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    return box.buttons == MessageButtons::YesNo || box.buttons == MessageButtons::YesNoCancel ? IDYES : IDOK;
}
