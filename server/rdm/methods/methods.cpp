#include "rdm/methods/methods.h"

namespace sup::rdm {

void registerAllMethods(MethodRegistry &r)
{
    registerParameterMethods(r);
    registerOrderListMethods(r);
}

} // namespace sup::rdm
