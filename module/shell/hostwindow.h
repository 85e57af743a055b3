#pragma once
// The host's main window as the module sees it: the top-level main window whose central widget
// is an MDI area (the active one first, when the host has several). The module's MDI children
// open in its area; the progress animation covers it.
class QMainWindow;
class QMdiArea;
class QWidget;

namespace sup036 {

QMainWindow *MainForm();
// Where a screen's progress animation goes: the host window, else the screen's own window.
QWidget *JanelaAnimacao(QWidget *screen);
// Null when no host window is there: screens then open as ordinary windows.
QMdiArea *MainMdiArea();

} // namespace sup036
