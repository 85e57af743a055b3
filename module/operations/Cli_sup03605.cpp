#include "operations/Cli_sup03605.h"

namespace Cli_sup03605 {

TfrmDtExpiracao *frmDtExpiracao = nullptr;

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
    "Cli_sup03605",
    &initialization,
    nullptr,
    kFlags,
};

} // namespace Cli_sup03605
