#pragma once
// The message table of the main screen (msgPadrao): every key and its pt-BR text. The screen
// loads it into its message component; the window-free rules look texts up here.
#include <QString>
#include <span>

namespace Cli_sup03600 {

struct Mensagem {
    const char *chave; // UTF-8
    const char *texto; // UTF-8
};

std::span<const Mensagem> mensagensCtrlPedColeta();

// Text under the key, compared without regard to letter case; empty for a key the table lacks.
QString textoMensagem(const QString &chave);
bool existeMensagem(const QString &chave);

} // namespace Cli_sup03600
