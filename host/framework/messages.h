#pragma once
// A screen's message table: texts under keys, looked up without regard to letter case.
// A key the table lacks gives the text "Mensagem não cadastrada: <key>", so that the box still
// tells the user (and whoever reads the report of it) which text is missing.
#include "framework/framework_export.h"
#include "framework/prompts.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <initializer_list>
#include <utility>

namespace sup {

class SUP_FRAMEWORK_EXPORT TMessages : public QObject
{
    Q_OBJECT
public:
    explicit TMessages(QObject *parent = nullptr);
    TMessages(std::initializer_list<std::pair<QString, QString>> items, QObject *parent = nullptr);

    void add(const QString &key, const QString &text);
    void add(std::initializer_list<std::pair<QString, QString>> items);
    bool contains(const QString &key) const;
    int count() const { return static_cast<int>(m_items.size()); }

    QString Msg(const QString &key) const;
    // Shows the text of the key in a box of the type with the buttons; returns the modal result
    // (ModalResult::Yes, 6, for Yes). The help context is kept for the help system.
    int ShowMsg(const QString &key, DialogType type, DialogButtons buttons, int helpContext = 0) const;

    static QString missingText(const QString &key);

private:
    QHash<QString, QString> m_items; // by key in upper case
};

// The host's standard texts (msgMensagensPadroes of the base screens):
//   Excl "Confirma exclusão?"                  Canc "Confirma cancelamento das alterações?"
//   Conf "Confirma as alterações?"             N_Dados "Não há dados a serem listados."
//   Reg_NEnc "Registro não encontrado."        Sem_Listagem "Não há listagem disponível para esta tela."
SUP_FRAMEWORK_EXPORT TMessages *newStandardMessages(QObject *parent);

} // namespace sup
