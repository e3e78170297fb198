/*
 * Forwards messages to the window given at construction and returns what the platform call gives;
 * the button update is posted and its result dropped.
 */
#include "viewcore/workers/MainViewPoster.h"

#include "viewcore/workers/MainViewMessages.h"

bool CMainViewPoster::Post(unsigned message, WPARAM wParam, LPARAM lParam) const
{
    return PostWindowMessage(m_window, message, wParam, lParam);
}

LRESULT CMainViewPoster::Send(unsigned message, WPARAM wParam, LPARAM lParam) const
{
    return SendWindowMessage(m_window, message, wParam, lParam);
}

void CMainViewPoster::PostUpdateButtons() const
{
    Post(UpdateButtonsMessage(), kButtonsOnly, 0);
}
