#pragma once
// The value type of server calls and dataset fields: null, text, integer, double, boolean,
// date-time, data packet or array of values. A wrong conversion raises ConversionError with a
// text that names the value and the wanted type.
#include "core/core_export.h"
#include "core/datetime.h"
#include "core/error.h"

#include <QList>
#include <QString>
#include <memory>
#include <stdexcept>
#include <variant>

namespace sup {

struct DataPacket;
class PacketColumns;
class Variant;
using VariantList = QList<Variant>;

class SUP_CORE_EXPORT ConversionError : public Error
{
public:
    explicit ConversionError(const std::string &what) : Error(ErrorKind::Conversion, what) {}
    explicit ConversionError(const char *what) : Error(ErrorKind::Conversion, what) {}
};

class SUP_CORE_EXPORT Variant
{
public:
    enum class Type : quint8 { Null, String, Integer, Double, Boolean, DateTime, Packet, Array };

    Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(const QString &s) : m_v(s) {}
    Variant(QString &&s) : m_v(std::move(s)) {}
    Variant(const char *s) : m_v(QString::fromUtf8(s)) {}
    Variant(int i) : m_v(static_cast<qint64>(i)) {}
    Variant(qint64 i) : m_v(i) {}
    Variant(double d) : m_v(d) {}
    Variant(bool b) : m_v(b) {}
    Variant(sup::DateTime d) : m_v(d) {}
    Variant(const DataPacket &p);
    Variant(DataPacket &&p);
    Variant(std::shared_ptr<const DataPacket> p);
    // A packet whose rows a reader kept as columns (core/packet.h); its type is Packet.
    Variant(std::shared_ptr<const PacketColumns> c);
    Variant(const VariantList &a);
    Variant(VariantList &&a);

    Type type() const
    {
        const size_t i = m_v.index();
        return i == kColumnsIndex ? Type::Packet : static_cast<Type>(i);
    }
    bool isNull() const { return type() == Type::Null; }
    bool isString() const { return type() == Type::String; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Double; }
    bool isPacket() const { return type() == Type::Packet; }
    bool isArray() const { return type() == Type::Array; }
    // The type's name in the error texts of every layer (conversions, packets, server
    // arguments): "nulo", "texto", "inteiro", "número", "lógico", "data", "pacote de dados",
    // "lista de valores".
    static QString typeName(Type t);

    // Conversions. Null gives "" as text and 0 as a number; text is read as a pt-BR or plain
    // number or as a date dd/mm/yyyy [hh:nn[:ss]] or ISO date; anything else raises.
    QString toString() const;
    qint64 toInt() const;
    double toDouble() const;
    bool toBool() const;
    sup::DateTime toDateTime() const;
    // A packet kept as columns gives its rows, made on the first request.
    const DataPacket &toPacket() const;
    std::shared_ptr<const DataPacket> packetPtr() const;
    // The columns of a packet kept as columns; null for any other value.
    std::shared_ptr<const PacketColumns> packetColumns() const;
    const VariantList &toArray() const;

    // Element of an array (checked).
    const Variant &operator[](qsizetype i) const;
    qsizetype arraySize() const;

    bool operator==(const Variant &o) const;
    bool operator!=(const Variant &o) const { return !(*this == o); }

private:
    [[noreturn]] void fail(Type wanted) const;
    static constexpr size_t kColumnsIndex = 8;
    std::variant<std::monostate, QString, qint64, double, bool, sup::DateTime,
                 std::shared_ptr<const DataPacket>, std::shared_ptr<const VariantList>,
                 std::shared_ptr<const PacketColumns>>
        m_v;
};

// A by-reference holder: the argument of a server call whose new value the server writes back.
// Copies share the same value.
class VarRef
{
public:
    VarRef() : m_p(std::make_shared<Variant>()) {}
    VarRef(Variant initial) : m_p(std::make_shared<Variant>(std::move(initial))) {}
    const Variant &get() const { return *m_p; }
    void set(Variant v) const { *m_p = std::move(v); }
    Variant &operator*() const { return *m_p; }
    Variant *operator->() const { return m_p.get(); }

private:
    std::shared_ptr<Variant> m_p;
};

// One positional argument of a server call: a value, or a reference the server may write back.
class Arg
{
public:
    Arg(Variant v) : m_value(std::move(v)) {}
    Arg(const QString &s) : m_value(s) {}
    Arg(const char *s) : m_value(s) {}
    Arg(int i) : m_value(i) {}
    Arg(qint64 i) : m_value(i) {}
    Arg(double d) : m_value(d) {}
    Arg(bool b) : m_value(b) {}
    Arg(sup::DateTime d) : m_value(d) {}
    Arg(VarRef r) : m_value(r.get()), m_ref(std::move(r)), m_byRef(true) {}

    bool byRef() const { return m_byRef; }
    // The value as sent; for a reference, its value when the argument was made.
    const Variant &value() const { return m_byRef ? m_ref.get() : m_value; }
    // Writes a returned value back into the reference (ignored for a by-value argument).
    void writeBack(Variant v) const
    {
        if (m_byRef)
            m_ref.set(std::move(v));
    }

private:
    Variant m_value;
    VarRef m_ref;
    bool m_byRef = false;
};
using ArgList = QList<Arg>;

} // namespace sup
