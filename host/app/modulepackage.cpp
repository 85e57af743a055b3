/*
 * Maps a module's library and keeps its entry points for as long as it is loaded: load resolves
 * and initializes, iniProc and resolve work on the loaded module, and unload, also run by the
 * destructor, finalizes and releases it.
 */
#include "app/modulepackage.h"

#include <QCoreApplication>

namespace sup::app {

ModulePackage::ModulePackage(const QString &fileName) : m_library(fileName) {}

ModulePackage::~ModulePackage()
{
    unload();
}

bool ModulePackage::load()
{
    // A repeated load succeeds without running the initialization again, so one finalize in unload
    // matches it.
    if (m_loaded)
        return true;
    m_error.clear();
    if (!m_library.load()) {
        m_error = QCoreApplication::translate("ModulePackage", "Não foi possível carregar o módulo %1: %2")
                      .arg(m_library.fileName(), m_library.errorString());
        return false;
    }
    const auto initialize = reinterpret_cast<Entry>(m_library.resolve("SupModuleInitialize"));
    m_finalize = reinterpret_cast<Entry>(m_library.resolve("SupModuleFinalize"));
    m_iniProc = reinterpret_cast<Entry>(m_library.resolve("IniProc"));
    // All three entries are checked before any module code is called, so a rejected file needs no
    // finalization.
    if (!initialize || !m_finalize || !m_iniProc) {
        m_error = QCoreApplication::translate("ModulePackage", "O arquivo %1 não é um módulo do sistema.")
                      .arg(m_library.fileName());
        m_finalize = m_iniProc = nullptr;
        m_library.unload();
        return false;
    }
    initialize();
    m_loaded = true;
    return true;
}

void ModulePackage::unload()
{
    if (!m_loaded)
        return;
    // The finalizer lives in the library, so it must run before the mapping is released.
    m_finalize();
    m_finalize = m_iniProc = nullptr;
    m_loaded = false;
    m_library.unload();
}

void ModulePackage::iniProc() const
{
    if (m_iniProc)
        m_iniProc();
}

QFunctionPointer ModulePackage::resolve(const char *symbol) const
{
    if (!m_loaded)
        return nullptr;
    // QLibrary::resolve is not const; the library is shared state of the mapping anyway.
    return const_cast<QLibrary &>(m_library).resolve(symbol);
}

} // namespace sup::app
