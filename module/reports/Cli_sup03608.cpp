#include "reports/Cli_sup03608.h"

namespace Cli_sup03608 {

TfrmRelCtrlPedColeta *frmRelCtrlPedColeta = nullptr;
bool boidCriado = false;
QString stComp;
QString stRegiao;
QString stForn;

namespace {

void initialization()
{
    boidCriado = false;
}

void finalization()
{
    stComp.clear();
    stRegiao.clear();
    stForn.clear();
}

const sup036::UnitFlag kFlags[] = {
    {"boidCriado", &boidCriado},
};

} // namespace

const sup036::UnitSections sections{
    "Cli_sup03608",
    &initialization,
    &finalization,
    kFlags,
};

} // namespace Cli_sup03608
