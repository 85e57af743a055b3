#pragma once
// A module loaded as a package: the shared library is mapped with QLibrary and its package entry
// SupModuleInitialize runs its units' initialization sections; unloading runs SupModuleFinalize
// (the finalization sections, in reverse order) before the library is released. Several packages
// of the same file share one mapping; the module's unit counters make the sections run on the
// first load and the last unload only.
#include <QLibrary>
#include <QString>

namespace sup::app {

class ModulePackage
{
public:
    explicit ModulePackage(const QString &fileName);
    ~ModulePackage(); // unloads
    ModulePackage(const ModulePackage &) = delete;
    ModulePackage &operator=(const ModulePackage &) = delete;

    // False with errorString() when the file cannot be mapped or is no module (no package entry
    // or no IniProc); nothing stays loaded then.
    bool load();
    // Finalizes and releases; nothing when not loaded. The host frees the module's screens first.
    void unload();
    bool isLoaded() const { return m_loaded; }

    // Calls the module's IniProc. Only while loaded.
    void iniProc() const;
    // An exported symbol of the loaded module, or null.
    QFunctionPointer resolve(const char *symbol) const;

    QString fileName() const { return m_library.fileName(); }
    QString errorString() const { return m_error; }

private:
    using Entry = void (*)();
    QLibrary m_library;
    Entry m_iniProc = nullptr;
    Entry m_finalize = nullptr;
    bool m_loaded = false;
    QString m_error;
};

} // namespace sup::app
