/*
 * Reads, writes and formats one column's value in the record that the dataset treats as active.
 * The typed getters all go through value(), and setAsString ends in setValue, which checks the
 * state, cuts long texts, stores the value and then notifies. The field holds no value of its own:
 * m_index picks a column in the dataset's private data, and checkActive runs before that column is
 * touched.
 */
#include "data/clientdataset_p.h"

#include "data/displayformat.h"

namespace sup {

using namespace detail;

int Field::displayWidth() const
{
    if (m_displayWidth > 0)
        return m_displayWidth;
    switch (m_def.type) {
    case FieldType::String:
    case FieldType::FixedString:
        return m_def.size > 0 ? m_def.size : 20;
    case FieldType::Memo:
        return 10;
    case FieldType::Integer:
        return 10;
    case FieldType::Float:
        return 10;
    case FieldType::DateTime:
        return 18;
    case FieldType::Boolean:
        return 5;
    }
    return 10;
}

Variant Field::value() const
{
    const auto &p = *m_ds->d;
    p.checkActive();
    const qint64 r = p.activeRec();
    // A negative record means no active row and reads as null. The test must precede the cast,
    // which would turn -1 into a huge index.
    if (r < 0)
        return Variant();
    return p.cols[m_index].get(quint32(r));
}

bool Field::isNull() const
{
    const auto &p = *m_ds->d;
    p.checkActive();
    const qint64 r = p.activeRec();
    return r < 0 || p.cols[m_index].nul[size_t(r)];
}

void Field::setValue(const Variant &v)
{
    auto &p = *m_ds->d;
    p.checkActive();
    quint32 r;
    // The calculation pass may write calculated fields only, and its target is the record being
    // computed (activeOverride), not the one being edited.
    if (p.state == DataSetState::CalcFields) {
        if (!calculated())
            raise(QStringLiteral("O campo '%1' não pode ser alterado no cálculo de campos.").arg(m_def.name));
        r = quint32(p.activeOverride);
    } else if (p.state == DataSetState::Edit || p.state == DataSetState::Insert) {
        r = p.editRec;
    } else {
        raise(QStringLiteral("%1 não está em modo de edição ou inserção (campo '%2').")
                  .arg(p.name(), m_def.name));
    }
    // Read-only stops edits but not the calculation pass, so a read-only calculated field can
    // still be filled.
    if (m_readOnly && p.state != DataSetState::CalcFields)
        raise(QStringLiteral("O campo '%1' não pode ser modificado.").arg(m_def.name));
    Variant stored = v;
    if (!v.isNull() && isText(m_def.type)) {
        QString s = v.toString();
        // The size counts UTF-16 units, and 0 means no limit: with size 3, "ABCDE" is stored as
        // "ABC".
        if (m_def.size > 0 && s.size() > m_def.size)
            s.truncate(m_def.size);
        stored = Variant(std::move(s));
    }
    p.cols[m_index].set(r, stored);
    // A write from the calculation pass ends here. Going on would mark the record as modified and
    // notify listeners for a derived value.
    if (p.state == DataSetState::CalcFields)
        return;
    p.modified = true;
    // Calculated fields may depend on this one, so they are recomputed before listeners are told
    // and read the row again.
    if (!calculated())
        p.calcRecord(r);
    p.notifyField(this);
    if (p.pos >= 0)
        p.notifyRecord(p.pos);
}

QString Field::asString() const
{
    return value().toString();
}

double Field::asFloat() const
{
    return value().toDouble();
}

qint64 Field::asInteger() const
{
    return value().toInt();
}

DateTime Field::asDateTime() const
{
    return value().toDateTime();
}

bool Field::asBoolean() const
{
    const Variant v = value();
    if (v.isNull())
        return false;
    // Flags kept as text: "S" is true, "N" and blank are false, in either case and with outer
    // spaces ignored. Other texts are left to toBool.
    if (v.isString()) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("N"), Qt::CaseInsensitive) == 0 || s.isEmpty())
            return false;
    }
    return v.toBool();
}

void Field::setAsString(const QString &text)
{
    // Text fields leave before the blank test below, so an empty text stays "" in them and does
    // not become null.
    if (isText(m_def.type)) {
        setValue(text);
        return;
    }
    if (text.trimmed().isEmpty()) {
        setValue(Variant());
        return;
    }
    if (m_def.type == FieldType::Boolean) {
        const QString t = text.trimmed();
        for (const char *yes : {"S", "Sim", "True", "Verdadeiro"})
            if (t.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0) {
                setValue(true);
                return;
            }
        // "Não" is not ASCII, hence fromUtf8 here. A word found in neither list falls through to
        // the column's own conversion.
        for (const char *no : {"N", "Não", "False", "Falso"})
            if (t.compare(QString::fromUtf8(no), Qt::CaseInsensitive) == 0) {
                setValue(false);
                return;
            }
    }
    setValue(Variant(text)); // the column converts: pt-BR numbers, dd/mm/yyyy dates
}

QString Field::formatValue(const Variant &v) const
{
    if (v.isNull())
        return QString();
    switch (m_def.type) {
    case FieldType::Float:
        return detail::formatFloatField(m_displayFormat, v.toDouble());
    case FieldType::Integer:
        return m_displayFormat.isEmpty() ? QString::number(v.toInt())
                                         : detail::formatFloatField(m_displayFormat, double(v.toInt()));
    case FieldType::DateTime:
        return detail::formatDateTimeField(m_displayFormat, v.toDateTime());
    case FieldType::Boolean: {
        // A format of exactly two parts names true first, then false: "Ativo;Inativo" shows true
        // as "Ativo". Any other number of parts gives the default words.
        const QStringList names = m_displayFormat.split(QLatin1Char(';'));
        if (names.size() == 2)
            return v.toBool() ? names.at(0) : names.at(1);
        return v.toBool() ? QStringLiteral("Verdadeiro") : QStringLiteral("Falso");
    }
    default:
        return v.toString();
    }
}

QString Field::displayText() const
{
    if (onGetText)
        return onGetText(*this);
    return formatValue(value());
}

} // namespace sup
