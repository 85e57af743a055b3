#pragma once
// Searches of the screens: the list search (PesquisaLista, several rows picked), the record
// search on a dataset (Procura), the search button of an edit (TBtnPesquisa, one row picked)
// and the check of a typed code against a list (ValidEx). The dialogs open through the prompt
// service as modal screens named "frmPesquisaLista" and "frmProcura".
#include "framework/basescreens.h"
#include "framework/buttons.h"
#include "framework/dbgrid.h"
#include "framework/framework_export.h"

#include <QComboBox>
#include <QFlags>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <functional>

namespace sup {

// The list dialog: the visible fields of the data source, a mark column in front. Space, a
// click on the mark or a double click marks a row (in single mode a double click picks it and
// confirms); "Marcar todos" and "Desmarcar todos" mark every row or none.
class SUP_FRAMEWORK_EXPORT TfrmPesquisaLista : public TfrmRotiGeral
{
    Q_OBJECT
public:
    TfrmPesquisaLista(DataSource *source, const QString &keyField, bool singleSelect,
                      QWidget *parent = nullptr);

    DBGrid *dbgPesquisa;
    SpeedButton *sbtMarcarTodos;
    SpeedButton *sbtDesmarcarTodos;

    QString keyAt(int row) const;
    bool isMarked(int row) const;
    void setMarked(int row, bool marked);
    void toggle(int row);
    void markAll(bool marked);
    // The marked keys in the order of the list.
    QStringList markedKeys() const;
    void setMarkedKeys(const QStringList &keys);

private:
    DataSource *m_source;
    QString m_keyField;
    bool m_single;
    QSet<QString> m_marked;
};

// The list format: every picked key preceded by "_", and a closing "_": "_0001_0002_". A key is
// written as stored, trailing blanks removed. No key picked gives "".
QString listOfKeys(const QStringList &keys);
SUP_FRAMEWORK_EXPORT QStringList keysOfList(const QString &list);

// Opens the list dialog on the data source. titleAndEmpty is the title, or the title, "|" and
// the text shown (instead of the dialog) when the list is empty ("Não há dados a serem listados."
// without one). Confirming writes the picked keys into list and returns true; cancelling leaves
// list as it was and returns false; the keys already in list start marked. singleSelect lets
// one row be picked.
SUP_FRAMEWORK_EXPORT bool PesquisaLista(DataSource *source, const QString &keyField,
                                        const QString &titleAndEmpty, bool singleSelect, QString &list);

// Record search: the user picks a visible field and types the start of a value; confirming
// moves the dataset to the first row whose field starts with it, letter case ignored. Returns
// whether a row was found ("Registro não encontrado." otherwise).
class SUP_FRAMEWORK_EXPORT TfrmProcura : public TfrmRotiGeral
{
    Q_OBJECT
public:
    explicit TfrmProcura(ClientDataSet *dataSet, QWidget *parent = nullptr);
    QComboBox *cbbCampo;
    QLineEdit *edtValor;
    QStringList fieldNames() const { return m_fields; }

private:
    QStringList m_fields;
};
SUP_FRAMEWORK_EXPORT bool Procura(ClientDataSet *dataSet);

// The search button of an edit. A click runs beforePesquisa (where the screen opens the list),
// shows the empty text when the list is empty, or opens the list with the title for one row to
// be picked; once picked (the list's dataset stands on that row) the key field, when set, goes
// into the edit, and afterPesquisa runs.
class SUP_FRAMEWORK_EXPORT TBtnPesquisa : public SpeedButton
{
    Q_OBJECT
public:
    explicit TBtnPesquisa(QWidget *parent = nullptr);

    void setEdit(QLineEdit *edit) { m_edit = edit; }
    QLineEdit *edit() const { return m_edit; }
    void setDataSource(DataSource *source) { m_source = source; }
    DataSource *dataSource() const { return m_source; }
    void setTitle(const QString &title) { m_title = title; }
    QString title() const { return m_title; }
    void setEmptyText(const QString &text) { m_emptyText = text; }
    QString emptyText() const { return m_emptyText; }
    void setKeyField(const QString &field) { m_keyField = field; }

    std::function<void()> beforePesquisa;
    std::function<void()> afterPesquisa;

    // What a click does; true when a row was picked.
    bool pesquisa();

private:
    QPointer<QLineEdit> m_edit;
    QPointer<DataSource> m_source;
    QString m_title;
    QString m_emptyText;
    QString m_keyField;
};

enum class ValidExOption {
    FormatText = 0x1, // write the code into text as the list holds it
};
Q_DECLARE_FLAGS(ValidExOptions, ValidExOption)

// Checks a typed code against the list of a data source: the code field is the first field
// whose edit mask is the picture of the type (DBPict), else the first field; the code is
// compared through the picture, letter case ignored. A list that is not open is opened when it
// belongs to a TADOIBQuery. Found: the list stands on the row, text gets the code as the list
// holds it (with FormatText), and the result is true. Unknown: the message (or "Produto não
// cadastrado." for the product picture, "Código não cadastrado." otherwise) is shown and the
// operation stops, unless noStop, which returns false instead. An empty text passes.
SUP_FRAMEWORK_EXPORT bool ValidEx(DataSource *source, int pictureType, QString &text,
                                  ValidExOptions options = ValidExOption::FormatText,
                                  const QString &message = QString(), bool noStop = false);

} // namespace sup

Q_DECLARE_OPERATORS_FOR_FLAGS(sup::ValidExOptions)
