#include "equalization/Cli_sup03601.h"

namespace Cli_sup03601 {

TfrmEqualizacaoForn *frmEqualizacaoForn = nullptr;
bool boIdCriado = false;
bool boAtualiza = false;
QString stQtd[kLinhasTabela][3];
QString nmColuna[kLinhasTabela][3];

namespace {

void releaseTable(QString (&table)[kLinhasTabela][3])
{
    for (auto &row : table) {
        for (QString &s : row)
            s = QString();
    }
}

void initialization()
{
    boIdCriado = false;
    boAtualiza = false;
}

void finalization()
{
    releaseTable(stQtd);
    releaseTable(nmColuna);
}

const sup036::UnitFlag kFlags[] = {
    {"boIdCriado", &boIdCriado},
    {"boAtualiza", &boAtualiza},
};

} // namespace

const sup036::UnitSections sections{
    "Cli_sup03601",
    &initialization,
    &finalization,
    kFlags,
};

} // namespace Cli_sup03601
