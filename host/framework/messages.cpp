#include "framework/messages.h"

namespace sup {

TMessages::TMessages(QObject *parent) : QObject(parent) {}

TMessages::TMessages(std::initializer_list<std::pair<QString, QString>> items, QObject *parent)
    : QObject(parent)
{
    add(items);
}

void TMessages::add(const QString &key, const QString &text)
{
    m_items.insert(key.toUpper(), text);
}

void TMessages::add(std::initializer_list<std::pair<QString, QString>> items)
{
    for (const auto &it : items)
        add(it.first, it.second);
}

bool TMessages::contains(const QString &key) const
{
    return m_items.contains(key.toUpper());
}

QString TMessages::Msg(const QString &key) const
{
    const auto it = m_items.constFind(key.toUpper());
    return it == m_items.constEnd() ? missingText(key) : it.value();
}

int TMessages::ShowMsg(const QString &key, DialogType type, DialogButtons buttons, int) const
{
    // An unknown key still opens the box, with the fallback text from Msg.
    return Prompts::message(type, Msg(key), buttons);
}

QString TMessages::missingText(const QString &key)
{
    // The key appears as the caller wrote it, not in upper case.
    return QStringLiteral("Mensagem não cadastrada: %1").arg(key);
}

TMessages *newStandardMessages(QObject *parent)
{
    auto *m = new TMessages({{"Excl", "Confirma exclusão?"},
                             {"Canc", "Confirma cancelamento das alterações?"},
                             {"Conf", "Confirma as alterações?"},
                             {"N_Dados", "Não há dados a serem listados."},
                             {"Reg_NEnc", "Registro não encontrado."},
                             {"Sem_Listagem", "Não há listagem disponível para esta tela."}},
                            parent);
    m->setObjectName(QStringLiteral("msgMensagensPadroes"));
    return m;
}

} // namespace sup
