#include "targetprice/Cli_sup03609.h"

namespace Cli_sup03609 {

TfrmPrecoObjetivo *frmPrecoObjetivo = nullptr;
bool boIdCriado = false;

namespace {

void initialization()
{
    boIdCriado = false;
}

const sup036::UnitFlag kFlags[] = {
    {"boIdCriado", &boIdCriado},
};

} // namespace

const sup036::UnitSections sections{
    "Cli_sup03609",
    &initialization,
    nullptr,
    kFlags,
};

} // namespace Cli_sup03609
