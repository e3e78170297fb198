#pragma once

#include <functional>

class QWidget;

// "What's This?" help for the controls: the program installs the handler that
// shows the help topic of a context number; without one the request is
// dropped (there is no help file).
using ContextHelpHandler = std::function<void(QWidget* window, unsigned context)>;

void InstallContextHelp(ContextHelpHandler handler);
void ShowContextHelp(QWidget* window, unsigned context);
