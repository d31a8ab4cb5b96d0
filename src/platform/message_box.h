#pragma once
// Message boxes through SDL.  Where SDL cannot show one (the offscreen
// driver, no display) the text goes to the console and the box answers its
// default button, so that headless runs never wait for a user.

enum class MessageBoxButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageBoxAnswer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };
enum class MessageBoxIcon { Information, Warning, Error };

// Shows a modal box over the main window (when there is one), after the
// desktop-window hook (platform/window.h), and answers the
// button pressed; closing the box answers Cancel where there is one, else
// the default.  defaultAnswer must be one of the box's buttons.
MessageBoxAnswer MessageBox_Show(const char* title, const char* text, MessageBoxButtons buttons,
                                 MessageBoxAnswer defaultAnswer, MessageBoxIcon icon);
