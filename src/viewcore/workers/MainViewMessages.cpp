/*
 * Looks up message names through RegisterWindowMessage, which returns the same number for the same
 * name; no number is kept here, so the getters work whether or not the five names were registered
 * together first.
 */
#include "viewcore/workers/MainViewMessages.h"

void RegisterMainViewMessages()
{
    for (const char* name : {kMainViewUpdateButtons, kMainViewDisplayImage, kMainViewHistorySelected,
                             kMainViewSocketMessage, kMainViewAutoTest})
        RegisterWindowMessage(name);
}

unsigned UpdateButtonsMessage()
{
    return RegisterWindowMessage(kMainViewUpdateButtons);
}

unsigned DisplayImageMessage()
{
    return RegisterWindowMessage(kMainViewDisplayImage);
}

unsigned HistorySelectedMessage()
{
    return RegisterWindowMessage(kMainViewHistorySelected);
}

unsigned SocketMessageMessage()
{
    return RegisterWindowMessage(kMainViewSocketMessage);
}

unsigned AutoTestMessage()
{
    return RegisterWindowMessage(kMainViewAutoTest);
}
