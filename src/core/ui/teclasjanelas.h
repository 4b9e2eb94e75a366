#pragma once
// Two keyboard rules of every window of the program, decided once in one application filter:
//
// - A key typed before a window was shown never presses one of its buttons. A cashier who presses
//   Enter again because a save seems slow must not answer the box or window that the save opens
//   meanwhile (the wait window of a lost connection, whose "Sair" ends the program). Enter, the
//   keypad's Enter and Space reaching a button are dropped when they were typed (the time the
//   display stamped on the key, else the time it arrives) before the button's window was shown. A
//   window whose buttons must only be pressed deliberately asks for a settling time on top
//   (ExigeTeclasDeliberadas): there such a key presses a button only when typed that long after the
//   window was shown, or after a Tab typed in the window moved the focus.
//
// - A popup menu opened from the keyboard (the Menu key, Shift+F10, a key on a button with a menu)
//   opens with its first item active, so Enter acts on that item as it does after Down; a popup
//   opened by the mouse opens with none.

class QWidget;

// Installs the filter on the application (once; later calls only bring it back in front of the
// filters installed since).
void InstalaTeclasJanelas();

// `janela`'s buttons take Enter and Space only when typed at least `ms` after it was shown (each
// time it is shown), or once a Tab typed in it moved the focus. A click is never held back.
void ExigeTeclasDeliberadas(QWidget* janela, int ms);
