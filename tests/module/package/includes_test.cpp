// The direction of the includes inside module/: the core includes only the core; the shell's
// declarations only the core and themselves; a screen folder the core, the shell and itself, and
// another screen folder's header only where it opens that dialog; the package entry (the unit
// registry) anything. No screen outside control/ includes the main screen's header: the dialogs
// reach the main screen through shell/principal.h.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Inclusao
{
    std::string arquivo;   // relative to module/, e.g. "control/cotacao.cpp"
    std::string cabecalho; // as written, e.g. "operations/Cli_sup03607.h"
};

const std::set<std::string> kTelas = {"control", "equalization", "operations", "reports", "targetprice"};
const std::set<std::string> kPastas = {"core",         "shell",      "package", "control",
                                       "equalization", "operations", "reports", "targetprice"};

// A screen folder that opens a dialog of another folder includes the dialog's header.
const std::set<std::pair<std::string, std::string>> kAberturas = {
    {"control", "equalization/Cli_sup03601.h"}, {"control", "operations/Cli_sup03603.h"},
    {"control", "operations/Cli_sup03605.h"},   {"control", "operations/Cli_sup03607.h"},
    {"control", "operations/Cli_sup03612.h"},   {"control", "operations/Cli_sup03613.h"},
    {"control", "operations/Cli_sup03614.h"},   {"control", "reports/Cli_sup03608.h"},
    {"control", "targetprice/Cli_sup03609.h"},  {"equalization", "operations/Cli_sup03603.h"},
    {"equalization", "reports/Cli_sup03606.h"}, {"targetprice", "operations/Cli_sup03612.h"},
};

std::string pastaDe(const std::string &caminho)
{
    return caminho.substr(0, caminho.find('/'));
}

// The includes that break the direction, as "file -> header".
std::vector<std::string> violacoes(const std::vector<Inclusao> &inclusoes)
{
    std::vector<std::string> r;
    for (const Inclusao &i : inclusoes) {
        const std::string de = pastaDe(i.arquivo), para = pastaDe(i.cabecalho);
        if (!kPastas.count(para) || de == para || de == "package")
            continue;
        bool permitido = false;
        if (para == "core")
            permitido = true;
        else if (para == "shell")
            permitido = de != "core";
        else if (kTelas.count(de) && kTelas.count(para))
            permitido = kAberturas.count({de, i.cabecalho});
        if (!permitido)
            r.push_back(i.arquivo + " -> " + i.cabecalho);
    }
    return r;
}

std::vector<Inclusao> inclusoesDoModulo(const fs::path &raiz)
{
    static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
    std::vector<Inclusao> r;
    for (const fs::directory_entry &e : fs::recursive_directory_iterator(raiz)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        const std::string arquivo = fs::relative(e.path(), raiz).generic_string();
        std::ifstream in(e.path());
        std::string linha;
        std::smatch m;
        while (std::getline(in, linha)) {
            if (std::regex_search(linha, m, kInclude))
                r.push_back({arquivo, m[1].str()});
        }
    }
    return r;
}

TEST(ModuleIncludes, TheModuleIncludesRunOneWay)
{
    const char *fontes = std::getenv("SUP_SOURCE_DIR");
    ASSERT_NE(fontes, nullptr);
    const std::vector<Inclusao> inclusoes = inclusoesDoModulo(fs::path(fontes) / "module");
    // The walk found the module's own includes, so an empty answer below means something.
    ASSERT_GT(inclusoes.size(), 100u);
    EXPECT_EQ(violacoes(inclusoes), std::vector<std::string>());
}

TEST(ModuleIncludes, EachWrongDirectionIsNamed)
{
    struct Caso
    {
        Inclusao inclusao;
        bool aceito;
    };
    const Caso casos[] = {
        {{"operations/Cli_sup03607.cpp", "control/Cli_sup03600.h"}, false},
        {{"reports/Cli_sup03608.cpp", "control/semanas.h"}, false},
        {{"core/nucleo.h", "shell/unit.h"}, false},
        {{"core/nucleo.h", "control/Cli_sup03600.h"}, false},
        {{"shell/principal.h", "control/Cli_sup03600.h"}, false},
        {{"targetprice/Cli_sup03610.cpp", "equalization/Cli_sup03601.h"}, false},
        {{"equalization/acoes.cpp", "reports/Cli_sup03606.h"}, true},
        {{"control/cotacao.cpp", "operations/Cli_sup03607.h"}, true},
        {{"operations/Cli_sup03613.cpp", "shell/semanas.h"}, true},
        {{"reports/Cli_sup03608.cpp", "core/nucleo.h"}, true},
        {{"control/grafico.cpp", "control/Cli_sup03600.h"}, true},
        {{"package/units.cpp", "targetprice/Cli_sup03610.h"}, true},
        {{"control/Cli_sup03600.h", "framework/padraogrid.h"}, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.inclusao.arquivo + " -> " + c.inclusao.cabecalho);
        EXPECT_EQ(violacoes({c.inclusao}).empty(), c.aceito);
    }
}

} // namespace
