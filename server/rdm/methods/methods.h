#pragma once
// The methods of the remote data module, one register function per group of what they serve.
// A new method goes into the file of its group (or a new group file listed here and in
// methods.cpp), declares its arguments with their types and whether it writes, and never builds
// SQL from argument text.
#include "rdm/dispatcher.h"

namespace sup::rdm {

// General and supply parameters: GetParamGeral.
void registerParameterMethods(MethodRegistry &r);
// The control screen's order list and items: GetPedColeta, GetItemPedCol.
void registerOrderListMethods(MethodRegistry &r);

} // namespace sup::rdm
