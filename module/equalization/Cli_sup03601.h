#pragma once
// Unit Cli_sup03601: the supplier equalization screen `TfrmEqualizacaoForn` ("SUP03601"). It hides
// on close and lives until the main screen closes; its working tables are module-level fixed
// arrays reused by every load and released when the module is unloaded.
// Its screen comes with the work on that screen; the unit already keeps its state and sections.
#include "shell/export.h"
#include "shell/unit.h"

#include <QString>

class TfrmEqualizacaoForn;

namespace Cli_sup03601 {

// Rows of the working tables: 2001 grid rows, three strings each (6003 entries).
inline constexpr int kLinhasTabela = 2001;

SUP036_EXPORT extern TfrmEqualizacaoForn *frmEqualizacaoForn;
SUP036_EXPORT extern bool boIdCriado;
SUP036_EXPORT extern bool boAtualiza;
SUP036_EXPORT extern QString stQtd[kLinhasTabela][3];
SUP036_EXPORT extern QString nmColuna[kLinhasTabela][3];

extern const sup036::UnitSections sections;

} // namespace Cli_sup03601
