#pragma once
// The database schema shipped with the program: the baseline script that creates a new
// database at the current version.

#include <QString>

namespace esquema {

// Schema version that the baseline creates and that the program expects.
inline constexpr int VersaoAtual = 59;

// Registers the resources of this library (":/schema/..."). A static library's
// resources are not registered on their own; baselineSql() calls this itself.
void inicializaRecursos();

// Text of the baseline script (":/schema/baseline.sql"): statements ended by ";",
// procedure and trigger bodies between "SET TERM ^ ;" and "SET TERM ; ^"; no CREATE
// DATABASE, no CONNECT. Throws std::runtime_error when the resource is missing.
QString baselineSql();

} // namespace esquema
