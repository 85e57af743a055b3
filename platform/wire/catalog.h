#pragma once
// The methods of the remote data module "Sup03600.rdmCtrlPedColeta", declared once for both
// sides: each method's name, its positional arguments (type, whether the caller passes it by
// reference, whether the caller reads back what the server leaves in it, whether it is the
// operator code) and what its result is.
//
// The client's argument builders make their lists from it (callArgs) and TNetConnection refuses a
// wrong argument count before anything is sent; the server's registry takes each method's
// arguments from it, checks their types against it and sends back only the by-reference arguments
// that the caller reads back. A method the server does not have yet stays declared here.
#include "core/variant.h"
#include "wire/wire_export.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <span>

namespace sup {

inline constexpr const char *CatalogServerName = "Sup03600.rdmCtrlPedColeta";

enum class ArgType {
    Text,    // a text (null is taken as "")
    Date,    // a date-time value
    Number,  // integer or double
    Integer, // integer (a double without fraction is taken)
    Packet,  // a data packet
    Array,   // an array of values
    Any,     // anything, checked by the method
};
// The Portuguese name of the type, for error texts: "texto", "data", "número"...
SUP_WIRE_EXPORT QString argTypeName(ArgType t);

struct ArgDecl
{
    const char *name; // for error texts (UTF-8): "lista de fornecedores"
    ArgType type = ArgType::Text;
    bool byRef = false;        // the caller passes it as a variant reference
    bool readBack = false;     // the caller reads back the value the server leaves in it
    bool operatorCode = false; // must be the session's own operator
};

enum class ResultKind {
    Packet,  // one data packet
    Packets, // an array of `packets` data packets, indexed from 0
    Text,    // a text, read through the result check in mode 1 or 10
    Checked, // only checked for a server error; the caller does not read it
    Value,   // one value the caller reads as it is, without the result check
};

struct MethodDecl
{
    const char *name;
    std::span<const ArgDecl> args;
    ResultKind result = ResultKind::Packet;
    int packets = 0; // for ResultKind::Packets

    qsizetype argCount() const { return static_cast<qsizetype>(args.size()); }
    QString qName() const { return QString::fromLatin1(name); }
};

// The packets of GetPedColeta's answer (the order list), by their place in its array: the
// orders, the item counts per request and region and per request, the same counts of the items
// with a price, and the quotations of the listed orders. The server writes them in this order and
// the client reads them by these names.
namespace pedcoleta {
enum Pacote : int {
    PedColeta,
    CountPedColRegiao,
    CountPedCol,
    PrecUniPedColRegiao,
    PrecUniPedCol,
    Cotacao,
    Pacotes // how many
};
} // namespace pedcoleta

// Every method, in the order of the server's method table.
SUP_WIRE_EXPORT std::span<const MethodDecl> methodCatalog();
// The method of that name, compared without regard to letter case as late-bound calls are; null
// for a name the catalogue does not declare.
SUP_WIRE_EXPORT const MethodDecl *findMethod(QStringView name);
// True when serverName is the remote data module the catalogue describes (letter case aside).
SUP_WIRE_EXPORT bool isCatalogServer(QStringView serverName);

// The text both sides give for a call with the wrong number of arguments.
SUP_WIRE_EXPORT QString argumentCountError(const QString &method, qsizetype expected, qsizetype given);

// The argument list of a call of method with these values, in order: an argument the catalogue
// passes by reference becomes a reference holding its value, the others travel by value. After
// the call, a read-back argument's new value is args.at(i).value(). An undeclared method or a
// wrong count is a programming error and raises std::invalid_argument.
SUP_WIRE_EXPORT ArgList callArgs(QStringView method, const QList<Variant> &values);

} // namespace sup
