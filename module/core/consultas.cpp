/*
 * Holds the look-up queries as constant data: each function returns one ConsultaSql that pairs its
 * SQL texts with a table of field attributes. Nothing is executed here; the user of the query
 * picks the text for its database and falls back to the default where a variant is null. The
 * objects are built on first call and live until the program ends, so the returned references can
 * be kept. Their spans point into the tables below, which must therefore stay in static storage.
 */
#include "core/consultas.h"

namespace Cli_sup03600 {

namespace {

// IDTPIJURFORN holds one character but is shown 12 wide, since the search list displays the legal
// type's name in its place.
constexpr CampoConsulta kFornecedor[] = {
    {"CDFORNECED", 21, "Código", 0, false},       {"IDTPIJURFORN", 1, "Tipo", 12, true},
    {"NRINSJURFORN", 20, "Inscrição ", 20, true}, {"NMRAZSOCFORN", 40, "Razão Social", 0, true},
    {"NMFANTFORN", 40, "Nome Fantasia", 0, true},
};
constexpr CampoConsulta kRegiao[] = {
    {"CDREGIAO", 3, "Código", 0, true},
    {"NMREGIAO", 30, "Nome", 0, true},
};
constexpr CampoConsulta kComprador[] = {
    {"CDOPERADOR", 12, "Código", 14, true},
    {"NMOPERADOR", 40, "Nome", 0, true},
};
constexpr CampoConsulta kOperador[] = {
    {"CDOPERADOR", 12, "Código", 15, true},
    {"NMOPERADOR", 40, "Nome", 0, true},
};
constexpr CampoConsulta kCentral[] = {
    {"CDFILIAL", 4, nullptr, 8, true},
    {"NMFILIAL_CENTRAL", 30, nullptr, 0, true},
};
constexpr CampoConsulta kSubGrupo[] = {
    {"CDSUBGRPROD", 10, "Código", 13, true},
    {"NMSUBGRPROD", 40, "Nome", 0, true},
};
// Shared by qryProdIni and qryProdFin, so a change here reaches both. CDARVPROD is the code the
// user sees; CDPRODUTO comes along hidden.
constexpr CampoConsulta kProduto[] = {
    {"CDARVPROD", 20, "Código", 20, true},
    {"NMPRODUTO", 100, "Nome", 100, true},
    {"CDPRODUTO", 20, nullptr, 0, false},
};

} // namespace

// The SELECT gives NMFANTFORN before NMRAZSOCFORN and the field table has them the other way
// round, so columns and attributes have to be paired by name, not by position.
const ConsultaSql &qryPesqFornecedor()
{
    static const ConsultaSql q{
        "qryPesqFornecedor",
        "SELECT CDFORNECED, IDTPIJURFORN, NRINSJURFORN, NMFANTFORN, NMRAZSOCFORN FROM FORNECEDOR "
        "ORDER BY IDTPIJURFORN, NRINSJURFORN",
        nullptr, nullptr, kFornecedor};
    return q;
}

const ConsultaSql &qryPesqRegiao()
{
    static const ConsultaSql q{"qryPesqRegiao", "SELECT CDREGIAO, NMREGIAO FROM REGIAO ORDER BY CDREGIAO",
                               nullptr, nullptr, kRegiao};
    return q;
}

// The null test replaces a missing parameter with OPERADOR.CDOPERADOR itself, which makes the
// condition compare the column with itself. With '12' it becomes CDOPERADOR = '12'. The join still
// limits the result to operators that have a COMPRADOR row.
const ConsultaSql &qryPesqComp()
{
    // A null P_CDOPERADOR lists every buyer.
    static const ConsultaSql q{
        "qryPesqComp",
        "SELECT COMPRADOR.CDOPERADOR, OPERADOR.NMOPERADOR FROM COMPRADOR, OPERADOR, "
        "PARAM(:P_CDOPERADOR) P_CDOPERADOR WHERE (OPERADOR.CDOPERADOR = "
        "NVLSTR(P_CDOPERADOR.PARAM, OPERADOR.CDOPERADOR)) AND OPERADOR.CDOPERADOR = "
        "COMPRADOR.CDOPERADOR ORDER BY COMPRADOR.CDOPERADOR",
        "SELECT COMPRADOR.CDOPERADOR, OPERADOR.NMOPERADOR FROM COMPRADOR, OPERADOR WHERE "
        "(OPERADOR.CDOPERADOR = NVL(:P_CDOPERADOR, OPERADOR.CDOPERADOR)) AND "
        "OPERADOR.CDOPERADOR = COMPRADOR.CDOPERADOR ORDER BY COMPRADOR.CDOPERADOR",
        "SELECT COMPRADOR.CDOPERADOR, OPERADOR.NMOPERADOR FROM COMPRADOR, OPERADOR WHERE "
        "(OPERADOR.CDOPERADOR = ISNULL(:P_CDOPERADOR, OPERADOR.CDOPERADOR)) AND "
        "OPERADOR.CDOPERADOR = COMPRADOR.CDOPERADOR ORDER BY COMPRADOR.CDOPERADOR",
        kComprador};
    return q;
}

// Operators whose IDOPERATIVO is null or anything but 'A' are left out.
const ConsultaSql &qryPesqOperador()
{
    static const ConsultaSql q{
        "qryPesqOperador",
        "SELECT CDOPERADOR, NMOPERADOR FROM OPERADOR WHERE IDOPERATIVO = 'A' ORDER BY CDOPERADOR", nullptr,
        nullptr, kOperador};
    return q;
}

// FILIAL is the branch asked for and FIL the central one whose name is returned. If branch 0010
// has CDFILCENTCMP 0001, the row carries 0001 and its name; if that column is null, it carries
// 0010 and its own name.
const ConsultaSql &qryCentCmp()
{
    // A branch without a central purchasing branch is its own central.
    static const ConsultaSql q{
        "qryCentCmp",
        "SELECT CAST(NVLSTR(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) AS VARCHAR(4)) AS CDFILIAL, "
        "FIL.NMFILIAL AS NMFILIAL_CENTRAL FROM FILIAL FIL, FILIAL WHERE FILIAL.CDFILIAL = "
        ":P_CDFILIAL AND NVLSTR(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) = FIL.CDFILIAL",
        "SELECT NVL(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) AS CDFILIAL, FIL.NMFILIAL AS "
        "NMFILIAL_CENTRAL FROM FILIAL FIL, FILIAL WHERE FILIAL.CDFILIAL = :P_CDFILIAL AND "
        "NVL(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) = FIL.CDFILIAL",
        "SELECT CAST(ISNULL(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) AS VARCHAR(4)) AS CDFILIAL, "
        "FIL.NMFILIAL AS NMFILIAL_CENTRAL FROM FILIAL FIL, FILIAL WHERE FILIAL.CDFILIAL = "
        ":P_CDFILIAL AND ISNULL(FILIAL.CDFILCENTCMP, FILIAL.CDFILIAL) = FIL.CDFILIAL",
        kCentral};
    return q;
}

// A null P_CDGRUPPROD does not list everything as in qryPesqComp: a comparison with null is not
// true in standard SQL, so no row comes back.
const ConsultaSql &qrySubGrupo()
{
    static const ConsultaSql q{
        "qrySubGrupo",
        "SELECT CDSUBGRPROD, NMSUBGRPROD FROM SUBGRUPPROD WHERE (SUBGRUPPROD.CDGRUPPROD = "
        ":P_CDGRUPPROD) ORDER BY CDSUBGRPROD",
        nullptr, nullptr, kSubGrupo};
    return q;
}

// P_CDPRODUTO is compared with CDARVPROD, so the caller must pass that code and not a CDPRODUTO
// value.
const ConsultaSql &qryProdIni()
{
    static const ConsultaSql q{
        "qryProdIni",
        "SELECT CDPRODUTO, CDARVPROD, CAST(RTRIM(NMPRODUTO) AS VARCHAR(50))AS NMPRODUTO, "
        "CDNVPRODUTO, SGUNIDADE FROM PRODUTO WHERE CDARVPROD = :P_CDPRODUTO",
        "SELECT CDPRODUTO, CDARVPROD, RTRIM(NMPRODUTO) AS NMPRODUTO, CDNVPRODUTO, SGUNIDADE FROM "
        "PRODUTO WHERE CDARVPROD = :P_CDPRODUTO",
        "SELECT CDPRODUTO, CDARVPROD, RTRIM(NMPRODUTO) AS NMPRODUTO, CDNVPRODUTO, SGUNIDADE FROM "
        "PRODUTO WHERE CDARVPROD = :P_CDPRODUTO",
        kProduto};
    return q;
}

// With P_TCDPRODUTO = 'T' every product is listed, whatever P_CDPRODUTO holds; otherwise only the
// product with that CDARVPROD. Both parameters have to be bound.
const ConsultaSql &qryProdFin()
{
    static const ConsultaSql q{
        "qryProdFin",
        "SELECT CDARVPROD, CDPRODUTO, NMPRODUTO FROM PRODUTO WHERE (CDARVPROD= :P_CDPRODUTO OR "
        ":P_TCDPRODUTO = 'T') ORDER BY CDARVPROD",
        nullptr, nullptr, kProduto};
    return q;
}

} // namespace Cli_sup03600
