#pragma once

#include "framework/WindowMessage.h"

// The registered messages of the main view, by the names the program gives
// them ("Diaplay" as the program spells it). The view registers them when it
// first updates; the numbers below are the same from any thread, before or
// after.
inline constexpr const char* kMainViewUpdateButtons = "KelmViewMainViewUpdateButtons";
inline constexpr const char* kMainViewDisplayImage = "KelmViewMainViewDiaplayImage";
inline constexpr const char* kMainViewHistorySelected = "KelmViewMainViewHistorySelected";
inline constexpr const char* kMainViewSocketMessage = "KelmViewMainViewSocketMessage";
inline constexpr const char* kMainViewAutoTest = "KelmViewMainViewAutoTest";

// Messages other windows register that the view handles.
inline constexpr const char* kMainFrameOnFilePrintPreview = "KelmViewMainFrameOnFilePrintPreview";
inline constexpr const char* kMainFrameOnFilePrint = "KelmViewMainFrameOnFilePrint";
inline constexpr const char* kIGearWndSaveHistoryImages = "KelmViewIGearWndSaveHistoryImages";
inline constexpr const char* kIGearWndAutoImmCmdExecute = "KelmViewIGearWndAutoImmCmdExecute";

void RegisterMainViewMessages();
unsigned UpdateButtonsMessage();
unsigned DisplayImageMessage();
unsigned HistorySelectedMessage();
unsigned SocketMessageMessage();
unsigned AutoTestMessage();

// wParam of "UpdateButtons": 1 when a unit's connection was lost (the view
// then disconnects), 0 otherwise.
// wParam of "KelmViewMainViewUpdateButtons": the button rules only; the
// units are reset and the site disconnected (after a software update); a
// unit no longer answers the keep-alive, so the site is disconnected.
// kButtonsTimeUp: the live worker ended at the connection's maximum time.
enum EUpdateButtons : WPARAM { kButtonsOnly = 0, kButtonsLinkLost = 1, kButtonsUnitLost = 2, kButtonsTimeUp = 3 };

// wParam of "DiaplayImage": what the field images hold. Every kind is
// composed the same way. The live worker posts 1 and 3; the playback worker
// (7) and the history worker (8) send theirs, so the frame is on screen
// before they go on.
enum EDisplayImage : WPARAM {
    kDisplayRefresh = 0, // the view composes what it holds again (after a resize)
    kDisplayEmptyCell = 1,
    kDisplayLiveImage = 3,
    kDisplayMovieFrame = 7,
    kDisplayHistoryPreview = 8,
};
