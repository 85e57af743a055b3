/*
 * Holds a static table of remote methods and answers lookups from it. Small constexpr helpers
 * build the argument arrays, and a table row ties a method name to a view of its array, a result
 * kind and a packet count. findMethod scans the table by name, and callArgs uses the row it finds
 * to check the count and to choose, position by position, between a value and a reference.
 * Positions carry the meaning, so reordering an array changes the call itself; callArgs does not
 * check the declared types.
 */
#include "wire/catalog.h"

#include <array>
#include <stdexcept>

namespace sup {

namespace {

using T = ArgType;

constexpr ArgDecl val(const char *name, ArgType type = T::Text)
{
    // The three flags are, in order, byRef, readBack and operatorCode. They are set by position
    // here and in the helpers below, so a change in ArgDecl's field order must be followed in all
    // four.
    return {name, type, false, false, false};
}
// Passed by reference; the caller does not read it afterwards, so it does not come back.
constexpr ArgDecl ref(const char *name, ArgType type = T::Text)
{
    return {name, type, true, false, false};
}
// Passed by reference and read back: the server's value replaces the caller's.
constexpr ArgDecl refBack(const char *name, ArgType type = T::Text)
{
    return {name, type, true, true, false};
}
// Fixed as text passed by value; the last flag alone tells it from a plain text argument.
constexpr ArgDecl operatorCode(const char *name)
{
    return {name, T::Text, false, false, true};
}

// The size is written out by hand: an extra entry does not compile, but a missing one leaves a
// trailing ArgDecl with a null name that argCount() still counts. Here the two dates and the
// product range go by value, the other ten by reference.
constexpr std::array<ArgDecl, 14> kGetPedColeta{
    ref("lista de fornecedores"), ref("todos os fornecedores"),     ref("lista de regiões"),
    ref("todas as regiões"),      val("validade inicial", T::Date), val("validade final", T::Date),
    ref("filtro de cotação"),     ref("letras de situação"),        ref("lista de compradores"),
    ref("todos os compradores"),  ref("lista de operadores"),       val("produto inicial"),
    val("produto final"),         ref("códigos de situação")};

// Supplier comes before region here, at positions 2 and 3, while kSetGravaCotWeb has region first.
// Both are text, so a type check cannot tell them apart when swapped.
constexpr std::array<ArgDecl, 8> kGetItemPedCol{
    ref("central"),          ref("número do pedido"), ref("fornecedor"),    ref("região"),
    ref("pedido de compra"), val("produto inicial"),  val("produto final"), ref("letras de situação")};

constexpr std::array<ArgDecl, 1> kGetParaSupri{val("central de compras")};

// The price-list answer is the one argument a caller reads back: the value the server leaves in
// it is what the next order's call receives.
constexpr std::array<ArgDecl, 8> kSetGravaCotWeb{val("filial"),
                                                 val("número do pedido"),
                                                 val("região"),
                                                 val("fornecedor"),
                                                 val("semana inicial", T::Integer),
                                                 val("semana final", T::Integer),
                                                 refBack("entra na lista de preços"),
                                                 val("status da lista de preços")};

constexpr std::array<ArgDecl, 1> kGetAtualizaMercadum{val("pedidos a atualizar", T::Packet)};

// The new expiry travels by reference but is not marked as read back, so what the server leaves in
// it does not return to the caller.
constexpr std::array<ArgDecl, 2> kSetRetSituNRece{val("alterações da lista de pedidos", T::Packet),
                                                  ref("nova expiração", T::Date)};

constexpr std::array<ArgDecl, 4> kGetEmailFornecedor{ref("lista de fornecedores"), val("central de compras"),
                                                     val("filial de processamento"),
                                                     operatorCode("operador")};

// Ends with the same three arguments as kGetEmailFornecedor, at positions 4 to 6 here and 1 to 3
// there.
constexpr std::array<ArgDecl, 7> kEnviaEmailviaSMTP{val("pedidos a notificar", T::Packet),
                                                    val("assunto"),
                                                    val("cabeçalho"),
                                                    val("linha da data"),
                                                    val("central de compras"),
                                                    val("filial de processamento"),
                                                    operatorCode("operador")};

constexpr std::array<ArgDecl, 1> kSetDelPedColeta{val("pedidos a excluir", T::Packet)};

constexpr std::array<ArgDecl, 7> kGetQtdAComprar{
    ref("lista de produtos"), val("validade inicial", T::Date), val("validade final", T::Date), val("filial"),
    ref("lista de regiões"),  ref("lista de pedidos"),          ref("lista de fornecedores")};

// The three dates share one type, so only their order tells the validity range from the expiry.
constexpr std::array<ArgDecl, 4> kDuplicaPedido{ref("lista de pedidos"), val("validade inicial", T::Date),
                                                val("validade final", T::Date), val("expiração", T::Date)};

constexpr std::array<ArgDecl, 6> kGetObsItmPedCol{val("filial"), val("número do pedido"), val("fornecedor"),
                                                  val("região"), val("produto"),          ref("marca")};

constexpr std::array<ArgDecl, 2> kSetObsItmPedCol{val("observação do item", T::Packet),
                                                  operatorCode("operador")};

constexpr std::array<ArgDecl, 2> kGetStringList{val("lista de pedidos", T::Packet), ref("considera marca")};

constexpr std::array<ArgDecl, 2> kGetPrSubGrProd{val("grupo de produtos"), ref("lista de subgrupos")};

constexpr std::array<ArgDecl, 3> kGetHistorico{ref("região"), ref("fornecedor"), ref("produto")};

// Unlike kGetHistorico, everything goes by value and position 1 takes a list of suppliers; the
// result is one packet instead of two.
constexpr std::array<ArgDecl, 4> kGetHistoricoPreco{val("região"), val("lista de fornecedores"),
                                                    val("produto"), val("marca")};

// The operator sits in the middle, at position 1, so code that looks for it must go by the flag
// and not by the last place.
constexpr std::array<ArgDecl, 3> kSetAltAnalise{ref("alterações da análise", T::Packet),
                                                operatorCode("operador"), val("texto da alteração de preço")};

constexpr std::array<ArgDecl, 1> kErroEnvioEmail{val("falhas de envio", T::Packet)};

// The e-mail outbox: a notice is named by its sequence number.
constexpr std::array<ArgDecl, 5> kGetErroEnvioEmail{val("data inicial", T::Date), val("data final", T::Date),
                                                    val("fornecedor"), val("situação"),
                                                    operatorCode("operador")};

constexpr std::array<ArgDecl, 3> kSetReenviaEmail{val("notificação", T::Integer),
                                                  val("filial de processamento"), operatorCode("operador")};

constexpr std::array<ArgDecl, 4> kSetTentativaEmail{val("notificação", T::Integer), val("resultado do envio"),
                                                    val("texto do resultado"), operatorCode("operador")};

constexpr std::array<ArgDecl, 2> kSetResolvidoEmail{val("notificação", T::Integer), operatorCode("operador")};

constexpr std::array<ArgDecl, 1> kGetListaPed{val("lista de pedidos", T::Packet)};

constexpr std::array<ArgDecl, 1> kDeleteLista{ref("identificador da lista")};

constexpr std::array<ArgDecl, 2> kGetPrecoObjetivo{val("lista de pedidos", T::Packet),
                                                   ref("considera marca")};

constexpr std::array<ArgDecl, 2> kUpdItem{val("lista de pedidos", T::Packet),
                                          ref("alterações dos preços objetivo", T::Packet)};

constexpr std::array<ArgDecl, 4> kAutomaticoPrecoObj{val("percentual", T::Number), val("produto inicial"),
                                                     val("produto final"),
                                                     val("lista de pedidos", T::Packet)};

// The product range is split: its start (position 7) goes by value and its end (position 8) by
// reference, where kGetPedColeta passes both by value.
constexpr std::array<ArgDecl, 11> kGetColeta{val("central de compras"),
                                             ref("compradores"),
                                             ref("regiões"),
                                             ref("fornecedores"),
                                             val("validade inicial", T::Date),
                                             val("validade final", T::Date),
                                             ref("todos os produtos"),
                                             val("produto inicial"),
                                             ref("produto final"),
                                             ref("situações"),
                                             val("posição do relatório", T::Integer)};

using R = ResultKind;

// The spans point at the arrays above, which live as long as the program, so the rows and the
// pointers findMethod returns stay valid. The last column matters only for R::Packets and is 0
// elsewhere; GetPedColeta takes it from the enum, where Pacotes follows Cotacao (5) and is
// therefore 6. Removing a row means lowering the size 30 as well, or an empty row with a null name
// stays at the end.
const std::array<MethodDecl, 30> kCatalog{{
    {"GetParamGeral", {}, R::Packet, 0},
    {"GetPedColeta", kGetPedColeta, R::Packets, pedcoleta::Pacotes},
    {"GetItemPedCol", kGetItemPedCol, R::Value, 0},
    {"GetParaSupri", kGetParaSupri, R::Packet, 0},
    {"SetGravaCotWeb", kSetGravaCotWeb, R::Text, 0},
    {"GetAtualizaMercadum", kGetAtualizaMercadum, R::Value, 0},
    {"SetRetSituNRece", kSetRetSituNRece, R::Packets, 2},
    {"GetEmailFornecedor", kGetEmailFornecedor, R::Packets, 3},
    {"EnviaEmailviaSMTP", kEnviaEmailviaSMTP, R::Packets, 2},
    {"SetDelPedColeta", kSetDelPedColeta, R::Checked, 0},
    {"GetQtdAComprar", kGetQtdAComprar, R::Packet, 0},
    {"DuplicaPedido", kDuplicaPedido, R::Packet, 0},
    {"GetObsItmPedCol", kGetObsItmPedCol, R::Packet, 0},
    {"SetObsItmPedCol", kSetObsItmPedCol, R::Text, 0},
    {"GetStringList", kGetStringList, R::Packet, 0},
    {"GetPrSubGrProd", kGetPrSubGrProd, R::Packet, 0},
    {"GetHistorico", kGetHistorico, R::Packets, 2},
    {"GetHistoricoPreco", kGetHistoricoPreco, R::Packet, 0},
    {"SetAltAnalise", kSetAltAnalise, R::Packet, 0},
    {"ErroEnvioEmail", kErroEnvioEmail, R::Checked, 0},
    {"GetListaPed", kGetListaPed, R::Text, 0},
    {"DeleteLista", kDeleteLista, R::Checked, 0},
    {"GetPrecoObjetivo", kGetPrecoObjetivo, R::Packet, 0},
    {"UpdItem", kUpdItem, R::Checked, 0},
    {"AutomaticoPrecoObj", kAutomaticoPrecoObj, R::Checked, 0},
    {"GetColeta", kGetColeta, R::Packet, 0},
    {"GetErroEnvioEmail", kGetErroEnvioEmail, R::Packet, 0},
    {"SetReenviaEmail", kSetReenviaEmail, R::Packet, 0},
    {"SetTentativaEmail", kSetTentativaEmail, R::Checked, 0},
    {"SetResolvidoEmail", kSetResolvidoEmail, R::Checked, 0},
}};

} // namespace

QString argTypeName(ArgType t)
{
    // The same words as the values' own type names, so every error text speaks of one set.
    switch (t) {
    case ArgType::Text:
        return Variant::typeName(Variant::Type::String);
    case ArgType::Date:
        return Variant::typeName(Variant::Type::DateTime);
    case ArgType::Number:
        return Variant::typeName(Variant::Type::Double);
    case ArgType::Integer:
        return Variant::typeName(Variant::Type::Integer);
    case ArgType::Packet:
        return Variant::typeName(Variant::Type::Packet);
    case ArgType::Array:
        return Variant::typeName(Variant::Type::Array);
    // Any has no single Variant type behind it, so its text is given here.
    case ArgType::Any:
        return QStringLiteral("qualquer valor");
    }
    // Reached only by a value outside the enum. With no default label, the compiler can warn when
    // a new ArgType has no name.
    return {};
}

std::span<const MethodDecl> methodCatalog()
{
    return kCatalog;
}

const MethodDecl *findMethod(QStringView name)
{
    // A linear scan where the first match wins, so a second name differing only in letter case
    // would never be found. "getpedcoleta" finds the GetPedColeta row.
    for (const MethodDecl &m : kCatalog)
        if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

bool isCatalogServer(QStringView serverName)
{
    return serverName.compare(QLatin1String(CatalogServerName), Qt::CaseInsensitive) == 0;
}

QString argumentCountError(const QString &method, qsizetype expected, qsizetype given)
{
    // For GetListaPed called with two values: "O método GetListaPed recebe 1 argumento(s); foram
    // enviados 2."
    return QStringLiteral("O método %1 recebe %2 argumento(s); foram enviados %3.")
        .arg(method)
        .arg(expected)
        .arg(given);
}

ArgList callArgs(QStringView method, const QList<Variant> &values)
{
    const MethodDecl *m = findMethod(method);
    if (!m)
        throw std::invalid_argument("callArgs: method not in the catalogue: " +
                                    method.toString().toStdString());
    // Has to precede the loop, which indexes the declarations by the values' positions. A method
    // without arguments, such as GetParamGeral, takes only an empty list. The error shows the
    // catalogue's spelling of the name, whatever letter case the caller used.
    if (values.size() != m->argCount())
        throw std::invalid_argument(
            argumentCountError(m->qName(), m->argCount(), values.size()).toStdString());
    ArgList out;
    out.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Read-back plays no part in this choice: ref and refBack arguments both become
        // references. For SetGravaCotWeb only position 6 does, and args.at(6).value() is what its
        // caller reads after the call.
        if (m->args[static_cast<size_t>(i)].byRef)
            out.append(Arg(VarRef(values.at(i))));
        else
            out.append(Arg(values.at(i)));
    }
    return out;
}

} // namespace sup
