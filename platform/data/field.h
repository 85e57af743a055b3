#pragma once
// A column of a ClientDataSet: its definition, display attributes and typed access to the value
// of the dataset's active record (the current row, or the row a grid is drawing, or the row whose
// calculated fields are being computed).
#include "core/datetime.h"
#include "core/error.h"
#include "core/packet.h"
#include "core/variant.h"
#include "data/data_export.h"

#include <QString>
#include <functional>
#include <stdexcept>

namespace sup {

class ClientDataSet;

// Misuse of a dataset: a field that does not exist, an edit outside edit state, a bad filter.
// The text is pt-BR and names the field or the dataset.
class SUP_DATA_EXPORT DataSetError : public Error
{
public:
    explicit DataSetError(const std::string &what) : Error(ErrorKind::Failure, what) {}
    explicit DataSetError(const char *what) : Error(ErrorKind::Failure, what) {}
};

enum class FieldKind : quint8 {
    Data,       // stored, loaded from and written to packets
    Calculated, // filled by onCalcFields; never in packets or deltas
};

class SUP_DATA_EXPORT Field
{
public:
    Field(const Field &) = delete;
    Field &operator=(const Field &) = delete;

    const QString &fieldName() const { return m_def.name; }
    FieldType dataType() const { return m_def.type; }
    FieldKind kind() const { return m_kind; }
    bool calculated() const { return m_kind == FieldKind::Calculated; }
    int size() const { return m_def.size; }
    const FieldDef &def() const { return m_def; }
    int index() const { return m_index; } // position among the dataset's fields
    ClientDataSet *dataSet() const { return m_ds; }

    // Display attributes. The label falls back to the field name; the display width (in
    // characters) falls back to the size for texts and to a type default otherwise.
    QString displayLabel() const { return m_label.isEmpty() ? m_def.name : m_label; }
    void setDisplayLabel(const QString &label) { m_label = label; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    int displayWidth() const;
    void setDisplayWidth(int width) { m_displayWidth = width; }
    const QString &displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    const QString &editMask() const { return m_editMask; }
    void setEditMask(const QString &mask) { m_editMask = mask; }
    bool required() const { return m_def.required; }
    void setRequired(bool required) { m_def.required = required; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // Replaces the display text (the screen's "text by" rules). Reads the active record.
    std::function<QString(const Field &)> onGetText;

    // Value of the active record. Setting needs edit or insert state (or, for a calculated
    // field, the calculation pass); texts longer than the size are cut to it.
    Variant value() const;
    void setValue(const Variant &value);
    void clear() { setValue(Variant()); }
    bool isNull() const;

    // Conversions: null gives "" and 0; a wrong conversion raises ConversionError.
    QString asString() const;
    double asFloat() const;
    qint64 asInteger() const;
    DateTime asDateTime() const;
    bool asBoolean() const;
    void setAsString(const QString &text); // "" stores null in a non-text field
    void setAsFloat(double v) { setValue(v); }
    void setAsInteger(qint64 v) { setValue(v); }
    void setAsDateTime(DateTime v) { setValue(v); }
    void setAsBoolean(bool v) { setValue(v); }

    // Text as grids show it: onGetText when set, else the value in its display format.
    QString displayText() const;
    // The text of a value of this field's type in its display format, without onGetText.
    QString formatValue(const Variant &value) const;

private:
    friend class ClientDataSet;
    Field(ClientDataSet *ds, FieldDef def, FieldKind kind) : m_def(std::move(def)), m_kind(kind), m_ds(ds) {}

    FieldDef m_def;
    FieldKind m_kind;
    ClientDataSet *m_ds;
    int m_index = -1;
    QString m_label;
    QString m_displayFormat;
    QString m_editMask;
    int m_displayWidth = 0;
    bool m_visible = true;
    bool m_readOnly = false;
};

} // namespace sup
