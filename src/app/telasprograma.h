#pragma once
// Plugs every screen of the program into the main window (TFprincipal::registraTela and
// registraRotina) and the screen registry (RegistraAbreTela). The program calls it once at start;
// the screen checks call it to open every screen the program can open.

void RegistraTelasPrograma();
