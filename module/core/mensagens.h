#pragma once
// The message table of the main screen (msgPadrao): every key and its pt-BR text. The screen
// loads it into its message component; the window-free rules look texts up here.
#include "core/sup036core_export.h"

#include <QString>
#include <span>

namespace Cli_sup03600 {

struct Mensagem
{
    const char *chave; // UTF-8
    const char *texto; // UTF-8
};

SUP036CORE_EXPORT std::span<const Mensagem> mensagensCtrlPedColeta();

// Text under the key, compared without regard to letter case; empty for a key the table lacks.
SUP036CORE_EXPORT QString textoMensagem(const QString &chave);
SUP036CORE_EXPORT bool existeMensagem(const QString &chave);

} // namespace Cli_sup03600
