#pragma once
// The main screen's fixture with a recording report engine installed, and the control report
// screen it opens freed (its unit's flag cleared) when the test ends.
#include "enginegravador.h"
#include "reports/Cli_sup03608.h"
#include "support/telafixture.h"

namespace testes {

class TelaRelCtrl : public tela::Tela
{
protected:
    void instalaEngine(const QStringList &titulos, const QStringList &parametros)
    {
        engine = std::make_shared<EngineGravador>(titulos, parametros);
        sup::ReportDesigner::setDefaultEngine(engine);
    }
    void TearDown() override
    {
        delete Cli_sup03608::frmRelCtrlPedColeta;
        Cli_sup03608::frmRelCtrlPedColeta = nullptr;
        Cli_sup03608::boidCriado = false;
        Tela::TearDown();
        sup::ReportDesigner::setDefaultEngine(nullptr);
    }

    std::shared_ptr<EngineGravador> engine;
};

} // namespace testes
