#include "reports/Cli_sup03606.h"

namespace Cli_sup03606 {

TfrmPedColInt *frmPedColInt = nullptr;
bool boStCriado = false;
QString stNrListaPed;

namespace {

void initialization()
{
    boStCriado = false;
}

void finalization()
{
    stNrListaPed.clear();
}

const sup036::UnitFlag kFlags[] = {
    {"boStCriado", &boStCriado},
};

} // namespace

const sup036::UnitSections sections{
    "Cli_sup03606",
    &initialization,
    &finalization,
    kFlags,
};

} // namespace Cli_sup03606
