#pragma once
// The end of building a Tools window: its one-panel status bar under the content, no default
// button, and a fixed size that fits what it holds.

class QDialog;
class QLabel;
class QVBoxLayout;

// Returns the status panel, showing the neutral text " ".
QLabel* FinishToolWindow(QDialog* window, QVBoxLayout* layout, int statusWidth);
