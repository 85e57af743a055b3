#include "operations/Cli_sup03607.h"

namespace Cli_sup03607 {

TfrmRelInconsistencia *frmRelInconsistencia = nullptr;

namespace {

// Created flag, private to the unit.
bool boCriado = false;

void initialization()
{
    boCriado = false;
}

const sup036::UnitFlag kFlags[] = {
    {"boCriado", &boCriado},
};

} // namespace

const sup036::UnitSections sections{
    "Cli_sup03607",
    &initialization,
    nullptr,
    kFlags,
};

} // namespace Cli_sup03607
