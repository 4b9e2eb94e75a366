#pragma once
// Plugs every screen of the program into the main window's actions and the start-up's hooks. The
// program calls it once at start; tests that open the program's real screens call it too.

void RegistraTelas();
