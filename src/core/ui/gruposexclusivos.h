#pragma once
// Exclusive radio groups, program-wide, as on every desktop:
//  - the Tab, Shift+Tab and Enter walk enters a group on its checked option: Qt keeps the option
//    that last had the focus as the group's stop, and that option may no longer be the checked
//    one (a record loaded or a new one started since), so a walk that lands on an unchecked
//    option while another is checked goes on to the checked one; so does the focus a window
//    opens (or is activated) with, which Qt gives to the first control of its chain;
//  - the arrow keys check the option they move to (Qt only does so when the option they leave
//    is checked).
// A group is a QButtonGroup that is exclusive, or the auto-exclusive buttons of one parent.
//
// InstalaGruposExclusivos() installs the one application-wide filter that does this (again: no
// effect). The program installs it at start; the kit's radio groups (GrupoOpcoes) and the
// dialogs' keys (TeclasFormulario) install it too, so any window built on them has it.
void InstalaGruposExclusivos();
