#pragma once
// Preferences each operator keeps from one session to the next (the column widths of the
// screens' grids and the like), in the client's settings file of the workstation user, under
// the logged-in operator's code. The client names the file (setUserSettingsFile); until it does,
// the settings live in erp-client's own INI file in the user's configuration folder. The file is
// readable and writable by its owner only.
// Keys are paths such as "SUP03600/dbgPadrao/NMREGIAO"; the operator's code is escaped so that
// no code can reach another operator's group.
#include "framework/framework_export.h"

#include <QString>
#include <QVariant>

namespace sup {

SUP_FRAMEWORK_EXPORT void setUserSettingsFile(const QString &fileName);
SUP_FRAMEWORK_EXPORT QString userSettingsFile();

SUP_FRAMEWORK_EXPORT QVariant userSetting(const QString &key, const QVariant &defaultValue = QVariant());
SUP_FRAMEWORK_EXPORT void setUserSetting(const QString &key, const QVariant &value);

} // namespace sup
