#pragma once
// The main screen's database look-ups: their SQL texts (the default text and the dialect
// variants, where there are any) and the attributes of the fields they show.
#include <QString>
#include <span>

namespace Cli_sup03600 {

struct CampoConsulta {
    const char *nome;
    int tamanho;
    const char *rotulo;  // UTF-8; null: the field's name
    int larguraExibicao; // 0: the default
    bool visivel;
};

struct ConsultaSql {
    const char *nome;      // component name: qryPesqFornecedor, ...
    const char *sql;       // default text, for every database without a variant of its own
    const char *sqlOracle; // null: the default text
    const char *sqlMssql;  // null: the default text
    std::span<const CampoConsulta> campos;
};

const ConsultaSql &qryPesqFornecedor();
const ConsultaSql &qryPesqRegiao();
const ConsultaSql &qryPesqComp();
const ConsultaSql &qryPesqOperador();
const ConsultaSql &qryCentCmp();
const ConsultaSql &qrySubGrupo();
const ConsultaSql &qryProdIni();
const ConsultaSql &qryProdFin();

} // namespace Cli_sup03600
