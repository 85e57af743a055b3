#include "operations/Cli_sup03613.h"

namespace Cli_sup03613 {

TfrmDuplica *frmDuplica = nullptr;
bool boCriaDup = false;
QString stPedidos;

namespace {

void initialization()
{
    boCriaDup = false;
}

void finalization()
{
    stPedidos.clear();
}

const sup036::UnitFlag kFlags[] = {
    {"boCriaDup", &boCriaDup},
};

} // namespace

const sup036::UnitSections sections{
    "Cli_sup03613",
    &initialization,
    &finalization,
    kFlags,
};

} // namespace Cli_sup03613
