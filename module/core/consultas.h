#pragma once
// The main screen's database look-ups: their SQL texts (the default text and the dialect
// variants, where there are any) and the attributes of the fields they show.
#include "core/sup036core_export.h"

#include <QString>
#include <span>

namespace Cli_sup03600 {

struct CampoConsulta
{
    const char *nome;
    int tamanho;
    const char *rotulo;  // UTF-8; null: the field's name
    int larguraExibicao; // 0: the default
    bool visivel;
};

struct ConsultaSql
{
    const char *nome;      // component name: qryPesqFornecedor, ...
    const char *sql;       // default text, for every database without a variant of its own
    const char *sqlOracle; // null: the default text
    const char *sqlMssql;  // null: the default text
    std::span<const CampoConsulta> campos;
};

SUP036CORE_EXPORT const ConsultaSql &qryPesqFornecedor();
SUP036CORE_EXPORT const ConsultaSql &qryPesqRegiao();
SUP036CORE_EXPORT const ConsultaSql &qryPesqComp();
SUP036CORE_EXPORT const ConsultaSql &qryPesqOperador();
SUP036CORE_EXPORT const ConsultaSql &qryCentCmp();
SUP036CORE_EXPORT const ConsultaSql &qrySubGrupo();
SUP036CORE_EXPORT const ConsultaSql &qryProdIni();
SUP036CORE_EXPORT const ConsultaSql &qryProdFin();

} // namespace Cli_sup03600
