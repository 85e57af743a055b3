#pragma once
// The main screen as the module's other screens see it: the core it shows, the order list read
// again, the date of its prices and its mark pictures. A dialog reaches the main screen only
// through this, never through the main screen's own header (control/Cli_sup03600.h), so that
// includes inside the module run from the screens down to the core and these declarations.
class QPixmap;

namespace sup {
class DateTime;
class TNetConnection;
} // namespace sup

namespace Cli_sup03600 {
class NucleoCtrlPedColeta;
} // namespace Cli_sup03600

namespace sup036 {

class TelaPrincipal
{
public:
    virtual Cli_sup03600::NucleoCtrlPedColeta &nucleoPrincipal() = 0;
    // Reads the order list again as "Verificar" does, when the screen's state lets it.
    virtual void recarregaLista() = 0;
    // The date of the prices on screen: the start of the validity period the list was asked for.
    virtual sup::DateTime dataDosPrecos() const = 0;
    // The marker column's picture of a marked or unmarked row.
    virtual const QPixmap &imagemMarca(bool marcado) const = 0;

protected:
    ~TelaPrincipal() = default;
};

// The main screen while it exists, else null (the same life as Cli_sup03600::frmCtrlPedColeta).
TelaPrincipal *telaPrincipal();
// The main screen's core, or null while there is no main screen.
inline Cli_sup03600::NucleoCtrlPedColeta *nucleoPrincipal()
{
    TelaPrincipal *tela = telaPrincipal();
    return tela ? &tela->nucleoPrincipal() : nullptr;
}

// Prepares a dialog's own connection to the server as the main screen's is prepared.
void preparaConexao(sup::TNetConnection &net);

} // namespace sup036
