/*
 * Computes the main screen's figures, label keys and enabling rules from plain values, with no
 * state and no dataset access. The result of percentual is what tendencia takes; the coded fields
 * become message keys, not finished texts, and an unknown code gives an empty key instead of an
 * error.
 */
#include "core/regras.h"

namespace Cli_sup03600 {

namespace {
// Lets a missing price follow the same path as a price of zero.
double valorOuZero(const sup::Variant &v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}
} // namespace

double percentual(const sup::Variant &precoAnterior, const sup::Variant &precoUnitario)
{
    const double p = valorOuZero(precoAnterior);
    const double u = valorOuZero(precoUnitario);
    // Guards the division. A previous price of 80 and a unit price of 100 give (100 / 80 - 1) *
    // 100 = 25.
    if (p != 0.0)
        return (u / p - 1.0) * 100.0;
    return u > 0.0 ? 100.0 : 0.0;
}

Tendencia tendencia(double percentual)
{
    if (percentual > 0.0)
        return Tendencia::Sobe;
    if (percentual < 0.0)
        return Tendencia::Desce;
    return Tendencia::Mantem;
}

QString valorTotal(bool encontrado, const sup::Variant &valor)
{
    return encontrado ? valor.toString() : QStringLiteral("0");
}

QString textoTotais(const QString &qtdeTotal, const QString &qtdeTotal1, const QString &total,
                    const QString &totalPreco, const QString &totalRegiao, const QString &totalPrecoRegiao)
{
    return qtdeTotal + total + QLatin1Char('/') + totalPreco + qtdeTotal1 + totalRegiao + QLatin1Char('/') +
           totalPrecoRegiao;
}

// The match is exact, letter case included.
QString chaveSituacao(const QString &s)
{
    struct Par
    {
        const char *codigo;
        const char *chave;
    };
    static constexpr Par tabela[] = {
        {"NA", "Aceito"},     {"NR", "Recusado"},     {"NN", "Naoenviado"},   {"SN", "N_Negociacao"},
        {"SS", "Negociacao"}, {"SA", "A_Negociacao"}, {"SR", "R_Negociacao"},
    };
    for (const Par &p : tabela) {
        if (s == QLatin1String(p.codigo))
            return QString::fromLatin1(p.chave);
    }
    return {};
}

QString chaveTipoJuridico(const QString &tipo)
{
    // Must come before at(0), which needs at least one character.
    if (tipo.isEmpty())
        return {};
    switch (tipo.at(0).unicode()) {
    case 'F':
        return QStringLiteral("tpCPF");
    case 'I':
        return QStringLiteral("tpJuridica");
    case 'J':
        return QStringLiteral("tpCGC");
    case 'O':
        return QStringLiteral("tpOutros");
    default:
        return {};
    }
}

QString chaveMercadum(const QString &s)
{
    if (s == QLatin1String("N"))
        return QStringLiteral("N_Atualizado");
    if (s == QLatin1String("S"))
        return QStringLiteral("Ja_Atualizado");
    return {};
}

QString alternaMarca(const QString &idMarcado)
{
    return marcado(idMarcado) ? QStringLiteral("N") : QStringLiteral("S");
}

bool marcado(const QString &idMarcado)
{
    return idMarcado == QLatin1String("S");
}

QString marcaTodos(bool boMarcaTodos)
{
    return boMarcaTodos ? QStringLiteral("S") : QStringLiteral("N");
}

// The cap comes first so that the second test sees its result: 60 becomes 53, then 52 when 31
// December lies in week 52. There is no lower bound; zero and negative values come back unchanged.
int ajustaSemana(int valor, int semanaDe31Dezembro)
{
    if (valor > 53)
        valor = 53;
    if (valor == 53 && semanaDe31Dezembro == 52)
        valor = 52;
    return valor;
}

// An empty list settles the answer alone, whatever situation is passed with it.
bool excluirHabilitado(bool listaVazia, const QString &idSituPedColeta)
{
    return !listaVazia && idSituPedColeta != QLatin1String("NA");
}

} // namespace Cli_sup03600
